// Checks the built host resource file against what the plug-in reads from it:
// command names in step with the command table, a text for every plug-in
// message, every trace label the trace writes, and the other fixed items.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "plugin/core/CommandTable.h"
#include "toolbox/Memory.h"
#include "toolbox/Resources.h"

namespace {

constexpr std::int16_t kCommandNames = 13256;
constexpr std::int16_t kPluginMessages = 13264;
constexpr std::int16_t kSeverityNames = 13265;
constexpr std::int16_t kTraceLabels = 13267;
constexpr std::int16_t kLibraryFiles = 13269;
constexpr std::int16_t kOptionsId = 13256;
constexpr tb::ResType kOptionsType = tb::FourCC("SQL ");

class ResourceFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { file_ = tb::OpenResFile(KIVOHOST_RSRC, tb::Permission::Read); }
    static void TearDownTestSuite() {
        if (file_ != tb::kNoResFile) tb::CloseResFile(file_);
    }
    void SetUp() override {
        ASSERT_NE(file_, tb::kNoResFile) << "cannot open " << KIVOHOST_RSRC;
        tb::UseResFile(file_);
    }

    // Number of items of a string list (its 16-bit count, low byte first);
    // -1 when the list is missing.
    static int ItemCount(std::int16_t list) {
        const tb::Handle h = tb::GetResource(tb::kStringListType, list);
        if (h == tb::kNullHandle || tb::GetHandleSize(h) < 2) return -1;
        tb::HandleLock lock(h);
        const std::uint8_t* p = lock.data();
        return static_cast<std::int16_t>(p[0] | (p[1] << 8));
    }

    static tb::RefNum file_;
};
tb::RefNum ResourceFile::file_ = tb::kNoResFile;

TEST_F(ResourceFile, CommandNamesAreThoseOfTheCommandTable) {
    ASSERT_EQ(ItemCount(kCommandNames), static_cast<int>(kivo::kCommandTable.size()))
        << "string list 13256 needs one item per selector";
    for (const kivo::CommandSpec& command : kivo::kCommandTable) {
        EXPECT_EQ(tb::GetIndString(kCommandNames, command.selector), std::string(command.name))
            << "name of selector " << command.selector;
    }
}

TEST_F(ResourceFile, EveryPluginMessageHasAText) {
    constexpr int kFirst = 1001, kLast = 1073;
    ASSERT_EQ(ItemCount(kPluginMessages), kLast - kFirst + 1);
    for (int number = kFirst; number <= kLast; ++number) {
        EXPECT_FALSE(tb::GetIndString(kPluginMessages, static_cast<std::int16_t>(number - 1000)).empty())
            << "message " << number << " has no text";
    }
}

TEST_F(ResourceFile, ClientLibraryFilesAreFive) {
    ASSERT_EQ(ItemCount(kLibraryFiles), 5);
    EXPECT_EQ(tb::GetIndString(kLibraryFiles, 1), "libkivodblib.so")
        << "functions are looked up in the first file, the DB-Library adapter";
    for (std::int16_t item = 2; item <= 5; ++item)
        EXPECT_FALSE(tb::GetIndString(kLibraryFiles, item).empty()) << "library file " << item;
}

TEST_F(ResourceFile, OptionsResourceCancelsOnFlush) {
    const tb::Handle h = tb::GetResource(kOptionsType, kOptionsId);
    ASSERT_NE(h, tb::kNullHandle) << "resource 'SQL ' 13256 is missing";
    ASSERT_GE(tb::GetHandleSize(h), 1u);
    tb::HandleLock lock(h);
    EXPECT_EQ(static_cast<int>(lock.data()[0]), 1) << "first byte is CancelOnFlush";
}

// Every label the trace composes lines from. A label that a value follows
// on the same line must end with a blank, or the two would run together.
struct Label {
    int item;
    const char* role;
    bool valueFollows;
};
constexpr Label kLabels[] = {
    {1, "false", false}, {2, "true", false},
    {3, "login or connection", true}, {4, "connection word", true}, {5, "login record", true},
    {6, "connection busy", false}, {7, "connection available", false},
    {10, "database", true}, {11, "table", true}, {12, "updatable", true}, {13, "use transactions", true},
    {14, "connection", true}, {15, "result", true},
    {19, "command text", true}, {20, "column or object", true}, {21, "target", true},
    {22, "option number", true}, {23, "option parameter", true}, {24, "column or row number", true},
    {25, "message number", true}, {26, "state", true}, {27, "severity", true}, {28, "text", true},
    {29, "error number", true}, {30, "operating-system error", true}, {31, "link", true},
    {33, "row or element index", true}, {34, "close flag", true},
    {35, "WHERE clause", true}, {36, "extra tables", true}, {37, "save point", true}, {38, "document", true},
    {39, "server message heading", false}, {40, "client library error heading", false},
    {41, "export result 1", false}, {42, "export result 0", false},
    {43, "export result -1", false}, {46, "export result -4", false},
    {47, "invalid handle", false}, {48, "status available", false}, {49, "status busy", false},
    {52, "link select", false}, {53, "link write connection", false},
    {54, "target array", true},
    {56, "real variable", false}, {57, "text variable", false}, {59, "date variable", false},
    {60, "undefined variable", false}, {61, "boolean variable", false}, {64, "long integer variable", false},
    {65, "picture variable", false}, {66, "time variable", false}, {69, "real array", false},
    {70, "integer array", false}, {71, "long integer array", false}, {72, "date array", false},
    {73, "text array", false}, {74, "picture array", false}, {76, "string array", false},
    {77, "boolean array", false}, {79, "string variable", false},
    {80, "before the table number", true}, {81, "before the field number", true},
    {82, "host table number", true}, {83, "seconds", true}, {84, "compute id", true},
    {85, "type token", true}, {86, "count", true}, {87, "text pointer", true}, {88, "timestamp", true},
    {89, "log flag", true}, {90, "size", true}, {91, "table number", true}, {92, "table name", true},
    {93, "option line", true}, {94, "option 1", false}, {95, "option 2", false}, {96, "option 3", false},
    {97, "option 4", false}, {98, "option value (and option 5)", true}, {99, "trace note (and option 6)", true},
    {100, "compact flag", true}, {101, "procedure name", true}, {102, "procedure options", true},
    {103, "parameter name", true}, {104, "parameter status", true}, {105, "return number", true},
    {106, "last argument of SybRetData", true}, {108, "status number", true},
    {109, "row limit", true}, {110, "no row limit", false}, {111, "batch text", true},
};

TEST_F(ResourceFile, EveryTraceLabelExists) {
    for (const Label& label : kLabels) {
        const std::string text = tb::GetIndString(kTraceLabels, static_cast<std::int16_t>(label.item));
        EXPECT_FALSE(text.empty()) << "trace label " << label.item << " (" << label.role << ") is missing";
        if (label.valueFollows && !text.empty()) {
            EXPECT_EQ(text.back(), ' ') << "trace label " << label.item << " (" << label.role
                                        << ") must end with a blank: \"" << text << "\"";
        }
    }
}

// Fixed items other parts read; where the text itself matters, it is given.
struct FixedItem {
    std::int16_t list;
    std::int16_t item;
    const char* role;
    const char* exact;  // nullptr: any non-empty text
};
constexpr FixedItem kFixedItems[] = {
    {13268, 1, "VariablePrefix1", "<>"},
    {104, 39, "VariablePrefix2 (the lozenge in the host character set)", "\xD7"},
    {13260, 10, "connector 1, also written into SQL between range bounds", "and"},
    {13262, 15, "connector 1 in SQL", "and"},
    {13262, 16, "connector 2 in SQL", "or"},
    {13260, 1, "operator list label", nullptr},
    {13260, 11, "connector 2", nullptr},
    {13260, 12, "link document prompt", nullptr},
    {13260, 14, "add parentheses", nullptr},
    {13260, 15, "remove parentheses", nullptr},
    {13260, 22, "about box", nullptr},
    {13260, 23, "debug window process name", nullptr},
    {13260, 24, "proposed link document name", nullptr},
    {13260, 26, "trace log prompt", nullptr},
    {13260, 28, "settings file name", nullptr},
    {13260, 29, "settings file name for newer hosts", nullptr},
    {13261, 14, "last operator name", nullptr},
    {13262, 14, "last operator in SQL", nullptr},
    {13263, 1, "first SQL keyword", nullptr},
    {13266, 1, "alpha field type", nullptr},
    {13266, 31, "binary object field type", nullptr},
    {kSeverityNames, 1, "severity 1", nullptr},
    {kSeverityNames, 12, "severity 12", nullptr},
    {13257, 4, "export progress", nullptr},
    {13257, 7, "index progress", nullptr},
    {13258, 1, "object is not a table", nullptr},
    {13259, 1, "replace the server table", nullptr},
    {13259, 2, "replace a file", nullptr},
    {8, 214, "host word for true", nullptr},
    {8, 215, "host word for false", nullptr},
    {42, 2, "opening test of the copied source code", nullptr},
    {42, 4, "closing test of the copied source code", nullptr},
};

TEST_F(ResourceFile, FixedItemsExist) {
    for (const FixedItem& fixed : kFixedItems) {
        const std::string text = tb::GetIndString(fixed.list, fixed.item);
        if (fixed.exact != nullptr) {
            EXPECT_EQ(text, fixed.exact) << "item " << fixed.item << " of list " << fixed.list << " (" << fixed.role << ")";
        } else {
            EXPECT_FALSE(text.empty()) << "item " << fixed.item << " of list " << fixed.list << " (" << fixed.role
                                       << ") is missing";
        }
    }
    EXPECT_EQ(ItemCount(kSeverityNames), 12) << "severities 1 to 12 have items; severity 0 reads as empty";
    EXPECT_EQ(ItemCount(13261), 14) << "the query builder lists every operator name";
}

}  // namespace
