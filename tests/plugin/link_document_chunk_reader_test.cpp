// The chunk reader and the byte streams beneath it: every result code on a
// crafted input (a table of malformed documents), walking and skipping chunks,
// and the memory and file streams' bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link_document_test_support.h"
#include "plugin/link/ChunkFileStream.h"
#include "plugin/link/ChunkGroups.h"
#include "plugin/link/ChunkReader.h"
#include "tests/toolbox/TempFolder.h"
#include "toolbox/Files.h"

namespace {

using namespace chunktest;
using kivo::ChunkHeader;
using kivo::ChunkReader;
using kivo::ChunkResult;

// Enters every group of the document and reads nothing: the structure alone.
ChunkResult WalkEverything(const Bytes& bytes) {
    // Declared before the reader that works on its stream, so that it is destroyed after it.
    MemoryDoc doc(bytes);
    ChunkReader reader(doc.stream);
    if (const ChunkResult r = reader.Open(); r != ChunkResult::Ok) return r;
    kivo::GroupHandlers handlers;
    // One handler serves all four group kinds and calls itself through the table for nested
    // groups. The table therefore has to live until the read is over.
    handlers.form = handlers.list = handlers.cat = handlers.prop = kivo::WalkNestedGroups(handlers);
    return kivo::ReadChunkDocument(reader, handlers);
}

// The innermost group counts as level 1 and the loop adds depth - 1 around it: Nested(3) is a NEST
// in a NEST holding the LEAF form. This lets the table test the exact limit and one level more.
Bytes Nested(int depth) {
    Bytes inner = Group("FORM", "LEAF", {Chunk("DATA", Str("x"))});
    for (int i = 1; i < depth; ++i) inner = Group("FORM", "NEST", {inner});
    return inner;
}

// Writes the size in little-endian order into a copy, leaving the caller's bytes alone. The size
// of the top-level chunk is at offset 4, behind its identifier; sizeOffset + 4 must not exceed the
// length.
Bytes WithSize(Bytes bytes, std::size_t sizeOffset, std::uint32_t size) {
    for (int i = 0; i < 4; ++i) bytes[sizeOffset + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return bytes;
}

struct ReaderCase {
    const char* name;
    Bytes bytes;
    ChunkResult expected;
};

// 24 bytes in all: an 8-byte header, the 4-byte type, and a DATA chunk of 8 + 4. The size field
// holds 16, as it counts the type but not the header.
const Bytes kSmallForm = Group("FORM", "TEST", {Chunk("DATA", Str("abcd"))});

std::vector<ReaderCase> ReaderCases() {
    // 34 bytes: 12 for header and type, 12 for ODD with its pad byte, 10 for NEXT. The case with
    // the missing pad cuts off 11, that is NEXT and the pad, which leaves 23 bytes and a group
    // size of 34 - 19 = 15.
    const Bytes odd = Group("FORM", "TEST", {Chunk("ODD ", Str("abc")), Chunk("NEXT", Str("zz"))});
    Bytes truncatedInner = Group("FORM", "TEST", {Chunk("DATA", Str("ab"))});
    truncatedInner.insert(truncatedInner.end(), {'x', 'y', 'z', 'w', 'v'});  // 5 bytes: not a header
    // The group has to claim the five extra bytes, 27 - 8 = 19. With the old size they would lie
    // behind the top-level chunk, where they are ignored and the document is accepted.
    truncatedInner = WithSize(truncatedInner, 4, static_cast<std::uint32_t>(truncatedInner.size() - 8));
    // NotIff means that there is no complete header or that its identifier cannot open a document;
    // damage found otherwise is BadDocument. Identifiers, types and sizes are signed, so a set top
    // bit makes them negative. The nested size that is too large has eight real bytes behind its
    // group, which shows that the limit is the group's end and not the stream's.
    return {
        {"an empty stream", {}, ChunkResult::NotIff},
        {"a truncated header (7 bytes)", Bytes(kSmallForm.begin(), kSmallForm.begin() + 7), ChunkResult::NotIff},
        {"a wrong top-level identifier", Chunk("JUNK", Str("abcd")), ChunkResult::NotIff},
        {"a PROP at the top level", Group("PROP", "TEST", {}), ChunkResult::NotIff},
        {"a negative top-level identifier", Cat({Header(0xFFFFFFFFu, 4), Str("TEST")}), ChunkResult::BadDocument},
        {"a negative top-level size", WithSize(kSmallForm, 4, 0xFFFFFFF0u), ChunkResult::BadDocument},
        {"a size beyond the stream", WithSize(kSmallForm, 4, 4096), ChunkResult::BadDocument},
        {"a group too short for its type", Cat({Header(Id("FORM"), 2), Str("TE")}), ChunkResult::BadDocument},
        {"a group type that is not positive", Cat({Header(Id("FORM"), 4), Bytes{0, 0, 0, 0x80}}),
         ChunkResult::BadDocument},
        {"a truncated nested header", truncatedInner, ChunkResult::BadDocument},
        {"a negative nested identifier", Group("FORM", "TEST", {Header(0x80000001u, 0)}), ChunkResult::BadDocument},
        {"a negative nested size", Group("FORM", "TEST", {Header(Id("DATA"), 0xFFFFFFFFu)}), ChunkResult::BadDocument},
        {"a nested size beyond its group",
         Cat({Group("FORM", "TEST", {Header(Id("DATA"), 8)}), Bytes(8, 0)}), ChunkResult::BadDocument},
        {"a PROP inside a FORM", Group("FORM", "TEST", {Group("PROP", "TEST", {})}), ChunkResult::BadDocument},
        {"a PROP inside a CAT", Group("CAT ", "TEST", {Group("PROP", "TEST", {})}), ChunkResult::BadDocument},
        {"a PROP inside a LIST",
         Group("LIST", "TEST", {Group("PROP", "TEST", {Chunk("DATA", Str("p"))}), kSmallForm}), ChunkResult::Ok},
        {"nested groups of every kind",
         Group("FORM", "TEST", {Group("LIST", "TEST", {Group("CAT ", "TEST", {kSmallForm, kSmallForm})})}),
         ChunkResult::Ok},
        {"groups nested as deep as allowed", Nested(kivo::kMaxGroupDepth), ChunkResult::Ok},
        {"groups nested too deep", Nested(kivo::kMaxGroupDepth + 1), ChunkResult::BadDocument},
        {"an odd-sized chunk with its pad byte", odd, ChunkResult::Ok},
        {"an odd-sized last chunk whose pad byte is missing",
         WithSize(Bytes(odd.begin(), odd.end() - 11), 4, static_cast<std::uint32_t>(odd.size() - 19)),
         ChunkResult::Ok},
        {"bytes after the top-level chunk", Cat({kSmallForm, Str("trailing")}), ChunkResult::Ok},
    };
}

TEST(ChunkReaderTest, AnswersEachResultCodeOnCraftedInput) {
    // Uses EXPECT, so one wrong row does not keep the rest from being checked; the name and the
    // hex dump identify it.
    for (const ReaderCase& c : ReaderCases()) {
        EXPECT_EQ(WalkEverything(c.bytes), c.expected) << "case: " << c.name << "\nbytes: " << Hex(c.bytes);
    }
}

TEST(ChunkReaderTest, WalksChunksSkippingUnreadDataAndPadBytes) {
    const Bytes bytes = Group("FORM", "TEST", {Chunk("ODD ", Str("abc")), Group("FORM", "SUB ", {Chunk("IN  ", Str("in"))}),
                                               Chunk("LAST", Str("last"))});
    MemoryDoc doc(bytes);
    ChunkReader reader(doc.stream);
    ASSERT_EQ(reader.Open(), ChunkResult::Ok);
    ChunkHeader h;
    ASSERT_EQ(reader.NextChunk(&h), ChunkResult::Ok);
    EXPECT_EQ(h.id, Id("FORM"));
    EXPECT_EQ(h.groupType, Id("TEST")) << "a group's type is read with its header";
    // The children become reachable only by entering the group. Another NextChunk here would step
    // over the whole group instead.
    ASSERT_EQ(reader.EnterGroup(), ChunkResult::Ok);

    ASSERT_EQ(reader.NextChunk(&h), ChunkResult::Ok);
    EXPECT_EQ(h.id, Id("ODD "));
    EXPECT_EQ(h.size, 3) << "the size excludes the header and the pad byte";
    std::uint8_t first = 0;
    ASSERT_EQ(reader.ReadU8(&first), ChunkResult::Ok);
    EXPECT_EQ(first, 'a');
    std::uint8_t three[3];
    // The number of bytes asked for is the size of the array. One of the chunk's three was read
    // above.
    EXPECT_EQ(reader.ReadBytes(three), ChunkResult::ShortChunk) << "3 bytes asked, 2 left";
    EXPECT_EQ(reader.ChunkRemaining(), 2) << "a short read consumes nothing";

    // Two unread bytes and one pad byte lie before the next header. Missing the pad would shift
    // every later header by one byte.
    ASSERT_EQ(reader.NextChunk(&h), ChunkResult::Ok) << "the unread rest and the pad byte are skipped";
    EXPECT_EQ(h.groupType, Id("SUB "));
    ASSERT_EQ(reader.EnterGroup(), ChunkResult::Ok);
    EXPECT_EQ(reader.Depth(), 2);
    // Leaving moves to the end of the group, past its unread IN chunk, so the next chunk found is
    // LAST in the outer group.
    ASSERT_EQ(reader.LeaveGroup(), ChunkResult::Ok) << "a group may be left unread";

    ASSERT_EQ(reader.NextChunk(&h), ChunkResult::Ok);
    EXPECT_EQ(h.id, Id("LAST"));
    std::vector<std::uint8_t> rest;
    ASSERT_EQ(reader.ReadRest(&rest), ChunkResult::Ok);
    EXPECT_EQ(rest, Str("last"));
    // The end of a group is reported by a result code of its own, so a loop over chunks can tell
    // it from damage.
    EXPECT_EQ(reader.NextChunk(&h), ChunkResult::EndOfGroup);
    EXPECT_EQ(reader.ReadBytes(three), ChunkResult::ShortChunk) << "no current chunk after the end of the group";
    ASSERT_EQ(reader.LeaveGroup(), ChunkResult::Ok);
    EXPECT_EQ(reader.NextChunk(&h), ChunkResult::EndOfGroup) << "one top-level chunk only";
}

TEST(ChunkReaderTest, AHandlerCanStopTheRead) {
    // The second form is there to be missed: if the stop were not passed on, the handler would run
    // again and the count would be 2.
    const Bytes bytes = Group("LIST", "TEST", {kSmallForm, Group("FORM", "MORE", {})});
    MemoryDoc doc(bytes);
    ChunkReader reader(doc.stream);
    ASSERT_EQ(reader.Open(), ChunkResult::Ok);
    int forms = 0;
    kivo::GroupHandlers handlers;
    // Built before the form handler is set, yet that handler is called for the nested form. The
    // walker thus looks into the table when it runs and holds no copy of it.
    handlers.list = kivo::WalkNestedGroups(handlers);
    handlers.form = [&forms](ChunkReader&, const ChunkHeader&) {
        ++forms;
        return ChunkResult::StoppedByHandler;
    };
    // The stop passes from the form handler through the list's walker and comes out unchanged, so
    // the caller can tell a stop from a complete read.
    const ChunkResult r = kivo::ReadChunkDocument(reader, handlers);
    EXPECT_EQ(r, ChunkResult::StoppedByHandler);
    EXPECT_TRUE(kivo::Succeeded(r)) << "a stop counts as success";
    EXPECT_EQ(forms, 1) << "nothing is read after the stop";
}

TEST(MemoryByteStreamTest, ReadsWithinTheBlockAndClampsPositions) {
    MemoryDoc doc(Str("0123456789"));
    // Positions count from the base: position 0 is the character '2', and the two bytes before it
    // are out of reach.
    kivo::MemoryByteStream s(doc.block.get(), 2);  // base offset 2: "23456789"
    std::int32_t size = 0;
    ASSERT_EQ(s.Size(&size), ChunkResult::Ok);
    EXPECT_EQ(size, 8) << "block size minus base";
    char buf[4] = {};
    ASSERT_EQ(s.Read(buf, 3), ChunkResult::Ok);
    EXPECT_EQ(std::string(buf, 3), "234");
    // Two before the end of 8 is position 6, with two bytes left for the read of three that
    // follows.
    ASSERT_EQ(s.Seek(kivo::SeekFrom::End, -2), ChunkResult::Ok);
    EXPECT_EQ(s.Read(buf, 3), ChunkResult::StreamError) << "fewer bytes remain than asked";
    EXPECT_EQ(s.Position(), 6) << "a failed read does not move";
    // 6 + 5 = 11 lies beyond 8, so the call fails but still moves to 8. A caller that ignores the
    // error is then at the end, not where it was.
    EXPECT_EQ(s.Seek(kivo::SeekFrom::Current, 5), ChunkResult::StreamError) << "beyond the end";
    EXPECT_EQ(s.Position(), 8) << "a seek beyond the end stops at the end";
    // Unlike a seek beyond the end, one below 0 leaves the position alone and does not stop at the
    // start.
    EXPECT_EQ(s.Seek(kivo::SeekFrom::Start, -1), ChunkResult::StreamError) << "below 0";
    EXPECT_EQ(s.Position(), 8);

    // Position 6 is offset 8 of the block. The four bytes replace "89" and add two, so the block
    // grows from 10 to 12 bytes and the part before the base stays untouched.
    ASSERT_EQ(s.Seek(kivo::SeekFrom::Start, 6), ChunkResult::Ok);
    ASSERT_EQ(s.Write("abcd", 4), ChunkResult::Ok) << "a write past the end grows the block";
    EXPECT_EQ(doc.Contents(), Str("01234567abcd"));
}

TEST(FileByteStreamTest, WritesReadsAndClosesTheFile) {
    // Declared first, so the folder outlives the stream and the file kept in it.
    tbtest::TempFolder folder;
    const std::string path = folder.File("stream");
    ASSERT_EQ(tb::CreateFile(path, kivo::kLinkDocumentFileType, kivo::kLinkDocumentCreator), tb::noErr);
    tb::FileRef file = 0;
    ASSERT_EQ(tb::OpenFile(path, tb::Permission::ReadWrite, &file), tb::noErr);
    // The stream works on the open file reference and closes it in Close, so the reference must
    // not be used afterwards.
    kivo::FileByteStream s(file);
    ASSERT_EQ(s.Write("hello world", 11), ChunkResult::Ok);
    std::int32_t size = 0;
    ASSERT_EQ(s.Size(&size), ChunkResult::Ok);
    EXPECT_EQ(size, 11);
    // Five before the end of 11 is position 6, the start of "world". Seeking is also needed
    // because the write left the position at the end.
    ASSERT_EQ(s.Seek(kivo::SeekFrom::End, -5), ChunkResult::Ok);
    char buf[8] = {};
    ASSERT_EQ(s.Read(buf, 5), ChunkResult::Ok);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(s.Read(buf, 1), ChunkResult::StreamError) << "reading past the end";
    // The file holds 11 bytes, so 12 is the first position out of range.
    EXPECT_EQ(s.Seek(kivo::SeekFrom::Start, 12), ChunkResult::StreamError);
    EXPECT_EQ(s.Close(), tb::noErr);
    // The second close has to fail: an error for an unknown reference is the proof that the stream
    // really gave the file back.
    EXPECT_EQ(tb::CloseFile(file), tb::rfNumErr) << "closing the stream closed the file";
    EXPECT_EQ(s.Read(buf, 1), ChunkResult::StreamError) << "a closed stream reads nothing";
}

}  // namespace
