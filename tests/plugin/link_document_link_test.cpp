// The link document: the exact first bytes of a saved document, padding of an
// odd-sized DBAS, the 3-byte GLOB, no WHER without a query, round trips through
// memory and through a file of type 'Cont', replacing another file, and the
// limits of names and binding cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link_document_test_support.h"
#include "plugin/link/LinkDocument.h"
#include "plugin/link/LinkDocumentFile.h"
#include "plugin/link/QueryDocument.h"
#include "tests/toolbox/TempFolder.h"
#include "toolbox/Files.h"

namespace {

using namespace chunktest;
using kivo::ChunkResult;
using kivo::LinkDocumentDescription;

// Checks the link document format through one sample description, which Encode turns into bytes in
// memory and Decode reads back. Written documents are compared with hand-assembled chunks, while
// malformed ones are assembled directly and given to Decode. The file tests save and load the same
// description on disk, using Encode as the reference for the file's contents. The sample sets all
// fields to values other than the defaults the tests look for, and its query is a real query
// document copied out of its handle under a lock.
LinkDocumentDescription SampleLink() {
    LinkDocumentDescription d;
    d.hostTable = 3;
    d.updatable = true;
    d.useTransactions = true;
    d.databaseName = "demo";
    d.tableName = "customers";
    d.bindings = {kivo::MakeBindingCell("id", "int", "Number", "Long Integer"),
                  kivo::MakeBindingCell("name", "varchar(40)", "Name", "Alpha")};
    const tb::OwnedHandle text(tb::NewHandleFromBytes("where id > 10", 13));
    const tb::OwnedHandle query(kivo::BuildQueryDocument(tb::kNullHandle, text.get(), 6, "", ""));
    tb::HandleLock lock(query.get());
    d.query.assign(lock.data(), lock.data() + tb::GetHandleSize(query.get()));
    return d;
}

// Returns what was written even when the writer refuses, so tests of a refusal look at the result
// code alone. The check is an EXPECT because an ASSERT cannot leave a function that returns a
// value.
Bytes Encode(const LinkDocumentDescription& d, ChunkResult expected = ChunkResult::Ok) {
    MemoryDoc doc;
    EXPECT_EQ(kivo::EncodeLinkDocument(doc.stream, d), expected);
    return doc.Contents();
}

// Leaves the judgement of the result to the caller, since several tests expect an error and then
// look at what was read before it.
ChunkResult Decode(const Bytes& bytes, LinkDocumentDescription* out) {
    MemoryDoc doc(bytes);
    return kivo::DecodeLinkDocument(doc.stream, out);
}

TEST(LinkDocumentTest, ASavedDocumentBeginsWithFormContAndAFourByteGlob) {
    const Bytes bytes = Encode(SampleLink());
    ASSERT_GE(bytes.size(), 20u);
    // Fills in the two low bytes of the size and takes the upper two as zero, which holds as long
    // as the sample stays below 64 KB.
    const Bytes formSize = {static_cast<std::uint8_t>(bytes.size() - 8), static_cast<std::uint8_t>((bytes.size() - 8) >> 8), 0, 0};
    const Bytes expected = Cat({Str("MROF"), formSize, Str("tnoC"), Str("BOLG"), Bytes{4, 0, 0, 0}});
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 20), expected) << "first bytes: " << Hex(Bytes(bytes.begin(), bytes.begin() + 20));
    EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.begin() + 24), (Bytes{3, 0, 1, 1}))
        << "GLOB: table 3 (little-endian int16), updatable, useTransactions";
}

TEST(LinkDocumentTest, WritesEveryChunkInOrderAndPadsOddSizes) {
    LinkDocumentDescription d = SampleLink();
    // One binding is enough to show the order. Its BIND has an odd size too: 7 bytes for "id\tint"
    // and 20 for "Number\tLong Integer" make 27, so one pad byte follows.
    d.bindings.resize(1);
    const Bytes expected = Group("FORM", "Cont", {Chunk("GLOB", {3, 0, 1, 1}), Chunk("DBAS", PStr("demo")),
                                                  Chunk("TABL", PStr("customers")),
                                                  Chunk("BIND", Cat({PStr("id\tint"), PStr("Number\tLong Integer")})),
                                                  Chunk("WHER", d.query)});
    const Bytes actual = Encode(d);
    EXPECT_EQ(actual, expected) << "got      " << Hex(actual) << "\nexpected " << Hex(expected);
    // "demo" makes a 5-byte DBAS: its size says 5 and one zero byte follows.
    const Bytes dbas = Cat({Str("SABD"), Bytes{5, 0, 0, 0}, PStr("demo"), Bytes{0}, Str("LBAT")});
    // Searching for the DBAS chunk together with the start of TABL pins down the pad byte: without
    // it, or with two of them, the sequence would not be found.
    EXPECT_NE(std::search(actual.begin(), actual.end(), dbas.begin(), dbas.end()), actual.end())
        << "an odd-sized DBAS is followed by one pad byte not counted in its size";
}

TEST(LinkDocumentTest, RoundTripsThroughMemory) {
    const LinkDocumentDescription d = SampleLink();
    LinkDocumentDescription back;
    ASSERT_EQ(Decode(Encode(d), &back), ChunkResult::Ok);
    EXPECT_TRUE(back == d) << "database " << back.databaseName << ", table " << back.tableName << ", "
                           << back.bindings.size() << " bindings, query of " << back.query.size() << " bytes";

    // The WHER chunk holds the query document byte for byte: it reads as one.
    tb::OwnedHandle query(tb::NewHandleFromBytes(back.query.data(), back.query.size()));
    tb::Handle text = 0;
    // A null pointer is passed for each part that is not wanted; just the clause text is asked
    // for.
    ASSERT_EQ(kivo::ReadQueryDocument(query.get(), {nullptr, &text, nullptr, nullptr}), ChunkResult::Ok);
    // Takes over the returned block. It is declared before the lock, so the lock is let go first
    // and the block is disposed of afterwards.
    tb::OwnedHandle ownText(text);
    tb::HandleLock lock(text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(lock.data()), tb::GetHandleSize(text)), "id > 10");
}

TEST(LinkDocumentTest, NoQueryMeansNoWherChunk) {
    LinkDocumentDescription d = SampleLink();
    // Emptying the query is the one change to the sample, so a missing WHER can have no other
    // cause.
    d.query.clear();
    const Bytes bytes = Encode(d);
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), Str("REHW").begin(), Str("REHW").end()), bytes.end())
        << Hex(bytes);
}

TEST(LinkDocumentTest, AThreeByteGlobMeansNoTransactions) {
    const Bytes bytes = Group("FORM", "Cont", {Chunk("GLOB", {7, 0, 1}), Chunk("DBAS", PStr("db")),
                                               Chunk("TABL", PStr("t")), Chunk("ZZZZ", Str("skipped"))});
    LinkDocumentDescription back;
    // Starts at true, so that the check below proves the reader sets the flag to false and does
    // not merely leave it alone.
    back.useTransactions = true;
    // The document has no BIND and ends with an unknown chunk, and still reads as Ok: the reader
    // skips what it does not know and does not insist on bindings.
    ASSERT_EQ(Decode(bytes, &back), ChunkResult::Ok);
    EXPECT_EQ(back.hostTable, 7);
    EXPECT_TRUE(back.updatable);
    EXPECT_FALSE(back.useTransactions);
    EXPECT_EQ(back.databaseName, "db");
    EXPECT_EQ(back.tableName, "t");
}

TEST(LinkDocumentTest, AcceptsTheFormInsideAListAndSkipsCats) {
    const Bytes cont = Group("FORM", "Cont", {Chunk("TABL", PStr("inlist"))});
    LinkDocumentDescription back;
    ASSERT_EQ(Decode(Group("LIST", "Cont", {cont}), &back), ChunkResult::Ok);
    EXPECT_EQ(back.tableName, "inlist");
    LinkDocumentDescription skipped;
    // The same FORM inside a CAT is passed over without an error, so Ok alone does not mean that a
    // link was found.
    ASSERT_EQ(Decode(Group("CAT ", "Cont", {cont}), &skipped), ChunkResult::Ok);
    EXPECT_EQ(skipped.tableName, "") << "a CAT is skipped unread";
}

TEST(LinkDocumentTest, MalformedContentsAreRefusedKeepingEarlierBindings) {
    // A good BIND goes first in every case, to show that bindings read before the error are kept.
    const Bytes bind = Chunk("BIND", Cat({PStr("a\tint"), PStr("A\tAlpha")}));
    struct Case {
        const char* name;
        Bytes bytes;
        ChunkResult expected;
    };
    // The limits fit together: two strings of 63 characters with their length bytes make 2 x 64 =
    // 128, the largest BIND. Values over a limit answer BadDocument, and data that ends too early
    // answers ShortChunk, as with the 2-byte GLOB, which has a table number but no updatable flag.
    const Case cases[] = {
        {"a BIND larger than 128 bytes", Group("FORM", "Cont", {bind, Chunk("BIND", Bytes(130, 0))}),
         ChunkResult::BadDocument},
        {"a BIND string longer than 63 characters",
         Group("FORM", "Cont", {bind, Chunk("BIND", Cat({PStr(std::string(64, 'c')), PStr("x")}))}),
         ChunkResult::BadDocument},
        {"a BIND cut short", Group("FORM", "Cont", {bind, Chunk("BIND", PStr("only one"))}), ChunkResult::ShortChunk},
        {"a database name longer than 31", Group("FORM", "Cont", {bind, Chunk("DBAS", PStr(std::string(32, 'd')))}),
         ChunkResult::BadDocument},
        {"a GLOB of 2 bytes", Group("FORM", "Cont", {bind, Chunk("GLOB", {1, 0})}), ChunkResult::ShortChunk},
        {"a malformed WHRA form", Group("FORM", "Cont", {bind, Group("FORM", "WHRA", {Chunk("WHRA", {1})})}),
         ChunkResult::ShortChunk},
    };
    for (const Case& c : cases) {
        LinkDocumentDescription back;
        EXPECT_EQ(Decode(c.bytes, &back), c.expected) << "case: " << c.name;
        // An ASSERT, because the next line reads the first binding and must not run on an empty
        // list.
        ASSERT_EQ(back.bindings.size(), 1u) << "case: " << c.name << ": the BIND read before the error stays";
        EXPECT_EQ(kivo::BindingColumnName(back.bindings[0]), "a");
    }
}

TEST(LinkDocumentTest, NamesAndCellsTooLongForTheirFieldsAreNotWritten) {
    LinkDocumentDescription longName = SampleLink();
    // One character more than the 31 that a name may have.
    longName.tableName = std::string(32, 't');
    Encode(longName, ChunkResult::WriterMisuse);
    LinkDocumentDescription longCell = SampleLink();
    // The cell is put together directly, with a first string one character over the limit of 63.
    longCell.bindings.push_back({std::string(64, 'c'), "x"});
    Encode(longCell, ChunkResult::WriterMisuse);
}

TEST(LinkDocumentTest, BindingCellsSplitAtTheTabAndRoundTripAsListCells) {
    const kivo::LinkBindingCell cell = kivo::MakeBindingCell("price", "money", "Price", "Real");
    EXPECT_EQ(kivo::BindingColumnName(cell), "price");
    EXPECT_EQ(kivo::BindingHostFieldName(cell), "Price");
    const std::vector<std::uint8_t> bytes = kivo::EncodeBindingCell(cell);
    // A cell is two Pascal strings back to back, the column side and then the host side, each
    // holding a name and a type with a tab between them. This is also the layout of a BIND chunk's
    // data.
    EXPECT_EQ(bytes, Cat({PStr("price\tmoney"), PStr("Price\tReal")}));
    EXPECT_EQ(kivo::DecodeBindingCell(bytes), cell);
    EXPECT_EQ(kivo::BindingColumnName({"notab", ""}), "notab") << "no tab: the whole string";
    // The second length byte promises 5 characters but one follows, so no cell is returned, not
    // even with the first string alone.
    EXPECT_FALSE(kivo::DecodeBindingCell(Cat({PStr("a"), Bytes{5, 'b'}}))) << "second string cut short";
    EXPECT_FALSE(kivo::DecodeBindingCell(Bytes(129, 0))) << "more than 128 bytes";
}

class LinkDocumentFileTest : public ::testing::Test {
protected:
    tbtest::TempFolder folder;
};

TEST_F(LinkDocumentFileTest, SavesAContFileAndLoadsItBack) {
    const std::string path = folder.File("orders.link");
    const LinkDocumentDescription d = SampleLink();
    // No confirmation callback is needed, since there is no file at this path to replace.
    ASSERT_EQ(kivo::SaveLinkDocumentFile(path, d, nullptr), 0);
    tb::ResType type = 0, creator = 0;
    ASSERT_EQ(tb::GetFileInfo(path, &type, &creator), tb::noErr);
    EXPECT_EQ(type, kivo::kLinkDocumentFileType);
    EXPECT_EQ(creator, kivo::kLinkDocumentCreator);
    EXPECT_EQ(Bytes(Str(tbtest::ReadBytes(path))), Encode(d)) << "the file holds exactly the document";

    LinkDocumentDescription back;
    ASSERT_EQ(kivo::LoadLinkDocumentFile(path, &back), 0);
    EXPECT_TRUE(back == d);
}

TEST_F(LinkDocumentFileTest, SavingOverALongerDocumentLeavesNoOldBytes) {
    const std::string path = folder.File("shrink.link");
    ASSERT_EQ(kivo::SaveLinkDocumentFile(path, SampleLink(), nullptr), 0);
    LinkDocumentDescription small;
    small.tableName = "t";
    // The file being replaced is already a link document, so this save goes through without a
    // callback. The new contents are much shorter, and the comparison of the whole file would show
    // any bytes left over from the old one.
    ASSERT_EQ(kivo::SaveLinkDocumentFile(path, small, nullptr), 0);
    EXPECT_EQ(Bytes(Str(tbtest::ReadBytes(path))), Encode(small));
}

TEST_F(LinkDocumentFileTest, ReplacingAFileOfAnotherTypeNeedsConfirmation) {
    const std::string path = folder.File("notes.txt");
    ASSERT_EQ(tb::CreateFile(path, tb::FourCC("TEXT"), tb::FourCC("ttxt")), tb::noErr);
    tbtest::WriteBytes(path, "keep me");
    int asked = 0;
    // Declining counts as a normal end and not as an error: the result is 0 as after a successful
    // save, so the file itself has to show that nothing was written.
    EXPECT_EQ(kivo::SaveLinkDocumentFile(path, SampleLink(), [&asked] { ++asked; return false; }), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tbtest::ReadBytes(path), "keep me") << "declined: nothing written";

    // The declined attempt left the type unchanged, so the question is asked again and the count
    // reaches 2.
    EXPECT_EQ(kivo::SaveLinkDocumentFile(path, SampleLink(), [&asked] { ++asked; return true; }), 0);
    EXPECT_EQ(asked, 2);
    tb::ResType type = 0, creator = 0;
    ASSERT_EQ(tb::GetFileInfo(path, &type, &creator), tb::noErr);
    EXPECT_EQ(type, kivo::kLinkDocumentFileType) << "the replaced file gets type 'Cont'";
    EXPECT_EQ(creator, kivo::kLinkDocumentCreator);
    EXPECT_EQ(Bytes(Str(tbtest::ReadBytes(path))), Encode(SampleLink()));
}

TEST_F(LinkDocumentFileTest, LoadingAMissingOrForeignFileFails) {
    LinkDocumentDescription back;
    EXPECT_EQ(kivo::LoadLinkDocumentFile(folder.File("missing"), &back), tb::fnfErr);
    const std::string path = folder.File("text");
    tbtest::WriteBytes(path, "this is not a chunked document");
    // This file was not given the link document type, yet the answer is NotIff: loading by path
    // judges the contents, while command 67 also looks at the type.
    EXPECT_EQ(kivo::LoadLinkDocumentFile(path, &back), kivo::ToCode(ChunkResult::NotIff));
}

}  // namespace
