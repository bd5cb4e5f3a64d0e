// The settings file: its name by host version, its folder from the host,
// creation on first use, and the text resources the login dialog keeps there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kivo/HostAbi.h"
#include "plugin/core/PluginContext.h"
#include "plugin/ui/SettingsFile.h"
#include "toolbox/Files.h"
#include "toolbox/Resources.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;

// The folder reference the host answers; 0 makes it report an error.
std::int16_t gHostFolder = 0;

void SettingsHost(std::int32_t negatedService, std::uint8_t* block) {
    abi::Put16(block + abi::hb::Error, 0);
    if (-negatedService != static_cast<std::int32_t>(abi::HostService::GetFolderRef)) return;
    if (gHostFolder == 0) abi::Put16(block + abi::hb::Error, 1);
    else abi::Put16(block + abi::hb::Result, gHostFolder);
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostResources_ = tb::OpenResFile(KIVO_LIB_DIR "/kivohost.rsrc", tb::Permission::Read);
        ASSERT_NE(hostResources_, tb::kNoResFile) << "the built resource file " KIVO_LIB_DIR "/kivohost.rsrc is needed";
        std::string pattern = (fs::temp_directory_path() / "kivo-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        prefs_ = root_ + "/prefs";
        std::filesystem::create_directories(prefs_);
        gHostFolder = tb::FolderRefForPath(prefs_);
        context_.hostEntry = SettingsHost;
        context_.hostVersion = 0x0700;
        savedDefault_ = tb::DefaultFolder();
    }
    void TearDown() override {
        tb::testing::FailResourceFileWrites(false);
        tb::SetDefaultFolder(savedDefault_);
        tb::CloseResFile(hostResources_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    PluginContext context_;
    tb::RefNum hostResources_ = tb::kNoResFile;
    std::string root_, prefs_, savedDefault_;
};

TEST_F(SettingsFileTest, NameFollowsHostVersion) {
    const struct {
        std::int16_t hostVersion;
        std::int16_t item;
    } kCases[] = {{0x05FF, kSettingsNameItemBefore6}, {0x0600, kSettingsNameItem}, {0x0700, kSettingsNameItem}};
    for (const auto& c : kCases) {
        context_.hostVersion = c.hostVersion;
        const std::string expected = tb::GetIndString(kStrGeneralTexts, c.item);
        ASSERT_FALSE(expected.empty()) << "item " << c.item << " of list 13260";
        EXPECT_EQ(SettingsFileName(context_), expected) << std::hex << c.hostVersion;
        SettingsFile file(context_);
        ASSERT_TRUE(file.isOpen());
        EXPECT_TRUE(fs::exists(prefs_ + "/" + expected)) << "created in the host's folder";
    }
    EXPECT_NE(tb::GetIndString(kStrGeneralTexts, kSettingsNameItemBefore6),
              tb::GetIndString(kStrGeneralTexts, kSettingsNameItem));
}

TEST_F(SettingsFileTest, CreatedOnFirstUseThenOpenedAgainAndCurrentWhileOpen) {
    const std::string path = prefs_ + "/" + SettingsFileName(context_);
    ASSERT_FALSE(fs::exists(path));
    tb::SetDefaultFolder(root_);
    {
        SettingsFile file(context_);
        ASSERT_TRUE(file.isOpen());
        EXPECT_EQ(tb::CurResFile(), tb::OpenResFile(path, tb::Permission::ReadWrite));
        EXPECT_EQ(tb::DefaultFolder(), root_) << "the default folder is given back";
        SaveSettingText(13260, "ALPHA");
    }
    EXPECT_EQ(tb::CurResFile(), hostResources_) << "closing makes the host's file current again";
    SettingsFile again(context_);
    ASSERT_TRUE(again.isOpen());
    EXPECT_EQ(SettingText(13260), "ALPHA") << "the same file, with what was saved";
}

TEST_F(SettingsFileTest, HostErrorOpensNothingAndCreatesNothing) {
    gHostFolder = 0;
    tb::SetDefaultFolder(root_);
    EXPECT_EQ(OpenSettingsFile(context_), tb::kNoResFile);
    EXPECT_EQ(tb::CurResFile(), hostResources_);
    EXPECT_EQ(tb::DefaultFolder(), root_);
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 0u) << "no file is created anywhere";
}

TEST_F(SettingsFileTest, SettingTextsAreReplacedAndRemoved) {
    SettingsFile file(context_);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(SettingText(13261), std::nullopt);
    EXPECT_EQ(SettingText(13256), std::nullopt) << "the host's resources are not the settings file's";
    // The same size (changed in place), another size, empty, and too long (cut to 255).
    for (std::string text : {std::string("ALPHA"), std::string("BRAVO"), std::string("CHARLIE"), std::string(),
                             std::string(300, 'x')}) {
        SaveSettingText(13261, text);
        EXPECT_EQ(SettingText(13261), text.substr(0, 255));
    }
    SaveSettingText(13262, "readable");
    file.Write();
    RemoveSettingText(13262);
    SaveSettingText(13260, "unwritten");
    tb::testing::FailResourceFileWrites(true);  // only what was written before this survives
    file.Close();
    tb::testing::FailResourceFileWrites(false);
    SettingsFile reopened(context_);
    EXPECT_EQ(SettingText(13261), std::string(255, 'x'));
    EXPECT_EQ(SettingText(13262), std::nullopt) << "removing writes the file at once";
    EXPECT_EQ(SettingText(13260), std::nullopt) << "a save waits for the caller's write";
}

}  // namespace
}  // namespace kivo
