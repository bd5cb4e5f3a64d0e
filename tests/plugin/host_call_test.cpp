// CallHost (negated service numbers, the missing entry, resource file and
// port kept) and the FieldDefList handed to HostCreateTable.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host_fake_host.h"
#include "plugin/host/CallHost.h"
#include "plugin/host/FieldDefList.h"
#include "toolbox/Resources.h"

namespace kivo::testhost {
namespace {

using abi::HostService;

TEST(CallHostTest, WithoutHostEntrySetsErrorWordTwoAndTouchesNothingElse) {
    PluginContext context;  // no host entry: before initialisation
    HostBlock block;
    block.bytes.fill(0xAB);
    CallHost(context, HostService::GetVariable, block);
    EXPECT_EQ(block.error(), abi::kNoHostEntryError) << "a missing host entry must read as error 2";
    for (std::size_t i = 0; i < block.bytes.size(); ++i) {
        if (i == abi::hb::Error || i == abi::hb::Error + 1) continue;
        ASSERT_EQ(block.bytes[i], 0xAB) << "byte " << i << " of the block changed without a host entry";
    }
}

TEST_F(HostBridgeTest, ServicesArriveNegated) {
    for (const HostService service : {HostService::GetFieldProperties, HostService::GetInfo,
                                      HostService::CreateRecord, HostService::CreateTable}) {
        host.calls.clear();
        HostBlock block;
        CallHost(context, service, block);
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_EQ(host.calls[0].selector, -static_cast<std::int32_t>(service))
            << "service " << static_cast<int>(service) << " must reach the host negated";
    }
}

TEST_F(HostBridgeTest, ResourceFileAndPortSurviveHostCode) {
    const auto folder = std::filesystem::temp_directory_path() / ("kivo_callhost_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string first = (folder / "first.rsrc").string();
    const std::string second = (folder / "second.rsrc").string();
    ASSERT_TRUE(tb::CreateResFile(first) && tb::CreateResFile(second));
    const tb::RefNum firstRef = tb::OpenResFile(first, tb::Permission::Read);
    const tb::RefNum secondRef = tb::OpenResFile(second, tb::Permission::Read);
    ASSERT_NE(firstRef, tb::kNoResFile);
    ASSERT_NE(secondRef, tb::kNoResFile);
    ASSERT_EQ(tb::CurResFile(), secondRef);

    int pluginPort = 0;
    int hostPort = 0;
    tb::SetPort(&pluginPort);
    host.onCall = [&](std::int32_t, std::uint8_t*) {  // host code selects its own port and file
        tb::SetPort(&hostPort);
        tb::UseResFile(firstRef);
    };
    HostBlock block;
    CallHost(context, HostService::CountTables, block);
    EXPECT_EQ(tb::GetPort(), static_cast<tb::GrafPtr>(&pluginPort)) << "the plug-in's port must be current again";
    EXPECT_EQ(tb::CurResFile(), secondRef) << "the plug-in's resource file must be current again";

    tb::CloseResFile(secondRef);
    tb::CloseResFile(firstRef);
    tb::SetPort(nullptr);
    std::filesystem::remove_all(folder);
}

// ---- FieldDefList ------------------------------------------------------------------

struct LayoutCase {
    std::int16_t hostVersion;
    std::size_t entrySize;
    std::size_t nameMax;
    std::size_t typeOffset, alphaOffset, attrOffset;
};

class FieldDefListTest : public HostBridgeTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FieldDefListTest, EntriesFollowTheHostVersionsLayout) {
    const LayoutCase& c = GetParam();
    context.hostVersion = c.hostVersion;
    auto list = NewFieldDefList(context);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(tb::GetHandleSize(list->handle.get()), 2 + c.entrySize) << "a new list has room for one entry";
    EXPECT_EQ(FieldDefCount(*list), 0);

    const std::string longName = "a_column_name_of_forty_characters_abcdef";
    ASSERT_TRUE(AppendFieldDef(*list, longName, 0, 120, 1));
    ASSERT_TRUE(AppendFieldDef(*list, "id", 9, 30, 0));
    EXPECT_EQ(FieldDefCount(*list), 2);
    const std::vector<std::uint8_t> bytes = HandleBytes(list->handle.get());
    ASSERT_EQ(bytes.size(), 2 + 2 * c.entrySize) << "appending entry n resizes to 2 + (n + 1) x entry size";

    const std::uint8_t* first = bytes.data() + 2;
    ASSERT_EQ(first[0], c.nameMax) << "names are cut to " << c.nameMax << " characters";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first + 1), first[0]), longName.substr(0, c.nameMax));
    EXPECT_EQ(first[c.typeOffset], 0);
    EXPECT_EQ(abi::Get16(first + c.alphaOffset), 80) << "alpha length is capped at 80";
    EXPECT_EQ(abi::GetU16(first + c.attrOffset), 0x0C60) << "a column that accepts nulls is not mandatory";

    const std::uint8_t* second = first + c.entrySize;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second + 1), second[0]), "id");
    EXPECT_EQ(second[c.typeOffset], 9);
    EXPECT_EQ(abi::Get16(second + c.alphaOffset), 0) << "alpha length is kept only for alpha fields";
    EXPECT_EQ(abi::GetU16(second + c.attrOffset), 0x2C60) << "accepts-nulls byte 0 makes the field mandatory";
}

INSTANTIATE_TEST_SUITE_P(Layouts, FieldDefListTest,
                         ::testing::Values(LayoutCase{0x0500, 46, 15, 16, 18, 30},
                                           LayoutCase{0x0600, 66, 31, 32, 34, 48}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             char name[32];
                             std::snprintf(name, sizeof name, "HostVersion0x%04X",
                                           static_cast<unsigned>(info.param.hostVersion));
                             return std::string(name);
                         });

TEST_F(HostBridgeTest, FieldDefListEntryNameWithServerCharactersIsConverted) {
    context.hostVersion = 0x0600;
    auto list = NewFieldDefList(context);
    ASSERT_TRUE(list);
    ASSERT_TRUE(AppendFieldDef(*list, "caf\xE9", 0, 10, 1));
    const auto bytes = HandleBytes(list->handle.get());
    EXPECT_EQ(bytes[2 + 4], 0x8E) << "server e acute (0xE9) becomes the host's (0x8E)";
}

TEST_F(HostBridgeTest, FieldDefListAppendWithoutMemoryLeavesTheListUnchanged) {
    auto list = NewFieldDefList(context);
    ASSERT_TRUE(list);
    ASSERT_TRUE(AppendFieldDef(*list, "a", 0, 10, 1));
    tb::testing::FailNthAllocation(1);
    EXPECT_FALSE(AppendFieldDef(*list, "b", 0, 10, 1)) << "a failed resize must be reported";
    tb::testing::FailNthAllocation(0);
    EXPECT_EQ(FieldDefCount(*list), 1) << "the count grows only when the entry was written";
}

TEST_F(HostBridgeTest, CreateHostTableHandsTheListAndTheCutName) {
    auto list = NewFieldDefList(context);
    ASSERT_TRUE(list);
    ASSERT_TRUE(AppendFieldDef(*list, "id", 9, 0, 0));
    const std::string name(40, 'T');
    EXPECT_EQ(CreateHostTable(context, *list, name), 0);
    EXPECT_EQ(host.createdTableName, std::string(31, 'T')) << "the table name is cut to 31 characters";
    EXPECT_EQ(host.createdTableDefs, HandleBytes(list->handle.get())) << "offset 266 carries the list's handle";

    host.refusedServices.insert(static_cast<int>(HostService::CreateTable));
    EXPECT_EQ(CreateHostTable(context, *list, "X"), kRefused) << "the host's error word is returned";
}

}  // namespace
}  // namespace kivo::testhost
