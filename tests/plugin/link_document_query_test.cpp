// The query document: BuildQueryDocument and ReadQueryDocument on handles
// (round trip, when nothing is built, the offset into the clause text, the
// fields a condition does not keep), its exact chunk layout, and reading
// errors that leave what was read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link_document_test_support.h"
#include "plugin/core/CountedList.h"
#include "plugin/link/QueryDocument.h"

namespace {

using namespace chunktest;
using kivo::ChunkResult;
using kivo::QueryCondition;

QueryCondition MakeCondition(std::string_view column, int op, int connector, std::string_view value, int open,
                             int close) {
    QueryCondition c{};
    kivo::SetConditionColumn(c, column);
    kivo::SetConditionValue(c, value);
    c.operatorItem = static_cast<std::uint8_t>(op);
    c.connector = static_cast<std::uint8_t>(connector);
    c.openParens = static_cast<std::uint8_t>(open);
    c.closeParens = static_cast<std::uint8_t>(close);
    return c;
}

class QueryDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { liveBefore_ = tb::testing::LiveHandleCount(); }
    void TearDown() override {
        tb::testing::FailNthAllocation(0);
        EXPECT_EQ(tb::testing::LiveHandleCount(), liveBefore_) << "every block made in the test is released";
    }
    tb::OwnedHandle List(const std::vector<QueryCondition>& conditions) {
        tb::OwnedHandle list(kivo::NewCountedList(kivo::kQueryConditionSize));
        for (const QueryCondition& c : conditions) EXPECT_TRUE(kivo::AppendCountedListElement(list.get(), &c));
        return list;
    }
    static tb::OwnedHandle Text(std::string_view text) {
        return tb::OwnedHandle(tb::NewHandleFromBytes(text.data(), text.size()));
    }
    static std::string TextOf(tb::Handle h) {
        tb::HandleLock lock(h);
        return std::string(reinterpret_cast<const char*>(lock.data()), tb::GetHandleSize(h));
    }

private:
    int liveBefore_ = 0;
};

TEST_F(QueryDocumentTest, RoundTripsConditionsClauseTextAndKeyCondition) {
    QueryCondition price = MakeCondition("price", 5, 1, "$100", 1, 0);
    price.reserved = 0x1234;  // a handle the document does not keep
    const QueryCondition name = MakeCondition("name", 1, 0, "'Smith'", 0, 1);
    tb::OwnedHandle list = List({price, name});
    tb::OwnedHandle text = Text("where (price >= $100 or name = 'Smith')");

    tb::OwnedHandle doc(kivo::BuildQueryDocument(list.get(), text.get(), 6, "id", "[Orders]Customer"));
    ASSERT_TRUE(doc) << "a document with conditions, text and a key condition";

    tb::Handle readList = 0, readText = 0;
    std::string keyColumn = "stale", keyTarget = "stale";
    ASSERT_EQ(kivo::ReadQueryDocument(doc.get(), {&readList, &readText, &keyColumn, &keyTarget}), ChunkResult::Ok);
    tb::OwnedHandle ownList(readList), ownText(readText);
    EXPECT_EQ(TextOf(readText), "(price >= $100 or name = 'Smith')") << "the text from the offset on";
    EXPECT_EQ(keyColumn, "id");
    EXPECT_EQ(keyTarget, "[Orders]Customer");
    ASSERT_EQ(kivo::CountedListCount(readList), 2);
    EXPECT_EQ(kivo::CountedListElementSize(readList), kivo::kQueryConditionSize);
    QueryCondition back[2];
    ASSERT_TRUE(kivo::ReadCountedListElement(readList, 0, &back[0]));
    ASSERT_TRUE(kivo::ReadCountedListElement(readList, 1, &back[1]));
    price.reserved = 0;
    EXPECT_TRUE(back[0] == price) << "first condition: " << kivo::ConditionColumn(back[0]) << " "
                                  << kivo::ConditionValue(back[0]) << "; reserved read back as " << back[0].reserved;
    EXPECT_TRUE(back[1] == name) << "second condition: " << kivo::ConditionColumn(back[1]);
}

TEST_F(QueryDocumentTest, WritesTheDocumentedChunkLayout) {
    tb::OwnedHandle list = List({MakeCondition("a", 9, 0, "", 0, 0)});
    tb::OwnedHandle text = Text("where a is null");
    tb::OwnedHandle doc(kivo::BuildQueryDocument(list.get(), text.get(), 6, "k", "v"));
    ASSERT_TRUE(doc);
    tb::HandleLock lock(doc.get());
    const Bytes actual(lock.data(), lock.data() + tb::GetHandleSize(doc.get()));
    const Bytes whra = Cat({PStr("a"), Bytes{9, 0}, PStr(""), Bytes{0, 0}});
    const Bytes expected = Group("FORM", "WHER", {Chunk("WHRT", Str("a is null")),
                                                  Group("FORM", "WHRA", {Chunk("WHRA", whra)}),
                                                  Chunk("DYNL", Cat({PStr("k"), PStr("v")}))});
    EXPECT_EQ(actual, expected) << "got      " << Hex(actual) << "\nexpected " << Hex(expected);
}

TEST_F(QueryDocumentTest, BuildsNothingWithoutTextOrKeyColumn) {
    tb::OwnedHandle list = List({MakeCondition("a", 1, 0, "1", 0, 0)});
    tb::OwnedHandle shortText = Text("where ");
    tb::OwnedHandle text = Text("where a = 1");
    struct Case {
        const char* name;
        tb::Handle text;
        std::int32_t offset;
        const char* keyColumn;
        bool built;
    };
    const Case cases[] = {
        {"no text, no key column (conditions alone)", tb::kNullHandle, 6, "", false},
        {"text no longer than the offset, no key column", shortText.get(), 6, "", false},
        {"text longer than the offset", text.get(), 6, "", true},
        {"a key column alone", tb::kNullHandle, 0, "id", true},
        {"a key column with text shorter than the offset", shortText.get(), 6, "id", true},
    };
    for (const Case& c : cases) {
        tb::OwnedHandle doc(kivo::BuildQueryDocument(list.get(), c.text, c.offset, c.keyColumn, "x"));
        EXPECT_EQ(static_cast<bool>(doc), c.built) << "case: " << c.name;
    }
}

TEST_F(QueryDocumentTest, ReadingNoDocumentEmptiesTheOutputs) {
    tb::Handle list = 77, text = 78;
    std::string column = "old", target = "old";
    EXPECT_EQ(kivo::ReadQueryDocument(tb::kNullHandle, {&list, &text, &column, &target}), ChunkResult::Ok);
    EXPECT_EQ(list, tb::kNullHandle);
    EXPECT_EQ(text, tb::kNullHandle);
    EXPECT_EQ(column, "");
    EXPECT_EQ(target, "");
}

TEST_F(QueryDocumentTest, AQueryOfFreeTextHasNoConditionList) {
    tb::OwnedHandle text = Text("qty > 3");
    tb::OwnedHandle doc(kivo::BuildQueryDocument(tb::kNullHandle, text.get(), 0, "", ""));
    ASSERT_TRUE(doc);
    tb::Handle list = 1, readText = 0;
    ASSERT_EQ(kivo::ReadQueryDocument(doc.get(), {&list, &readText, nullptr, nullptr}), ChunkResult::Ok);
    tb::OwnedHandle own(readText);
    EXPECT_EQ(list, tb::kNullHandle) << "no FORM 'WHRA', no list: the builder opens the SQL editor";
    EXPECT_EQ(TextOf(readText), "qty > 3");
}

TEST_F(QueryDocumentTest, AReadingErrorLeavesWhatWasReadBefore) {
    const Bytes bytes = Group("FORM", "WHER", {Chunk("WHRT", Str("a = 1")),
                                               Chunk("DYNL", Cat({PStr("key"), Bytes{40, 'x'}}))});
    MemoryDoc doc(bytes);
    tb::Handle text = 0;
    std::string column, target;
    EXPECT_EQ(kivo::ReadQueryDocument(doc.block.get(), {nullptr, &text, &column, &target}), ChunkResult::ShortChunk)
        << "the key target's length runs past its chunk";
    tb::OwnedHandle own(text);
    EXPECT_EQ(TextOf(text), "a = 1");
    EXPECT_EQ(column, "key") << "the key column was read before the error";
    EXPECT_EQ(target, "");
}

TEST_F(QueryDocumentTest, StringsLongerThanTheirFieldsAreABadDocument) {
    const Bytes longColumn = Group("FORM", "WHER", {Chunk("DYNL", Cat({PStr(std::string(32, 'c')), PStr("t")}))});
    const Bytes longValue = Group("FORM", "WHRA", {Chunk("WHRA", Cat({PStr("c"), Bytes{1, 0}, PStr(std::string(152, 'v')), Bytes{0, 0}}))});
    for (const Bytes& bytes : {longColumn, longValue}) {
        MemoryDoc doc(bytes);
        kivo::QueryContents contents;
        EXPECT_EQ(kivo::DecodeQueryDocument(doc.stream, &contents), ChunkResult::BadDocument) << Hex(bytes);
    }
}

TEST_F(QueryDocumentTest, MemoryShortWhileBuildingReleasesTheBlock) {
    tb::OwnedHandle text = Text("where a = 1");
    for (int n = 1; n <= 3; ++n) {
        tb::testing::FailNthAllocation(n);
        const tb::Handle doc = kivo::BuildQueryDocument(tb::kNullHandle, text.get(), 6, "", "");
        tb::testing::FailNthAllocation(0);
        EXPECT_EQ(doc, tb::kNullHandle) << "allocation " << n << " failed, yet a document came back";
        tb::DisposeHandle(doc);
    }
}

}  // namespace
