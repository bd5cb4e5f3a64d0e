// The chunk writer: exact bytes (little-endian headers, sizes without the
// header, padding, sizes fixed at the end), every refusal it answers with
// "misuse of the writer", and a memory block that cannot grow.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link_document_test_support.h"
#include "plugin/link/ChunkWriter.h"

namespace {

using namespace chunktest;
using kivo::ChunkResult;
using kivo::ChunkWriter;
using kivo::kSizeNotYetFixed;

// Drives a ChunkWriter over a growing memory block and judges it by the bytes left there or by the
// ChunkResult of a call. The first two tests write whole documents and compare them with ones
// assembled by the support helpers. The misuse table then brings a new writer to the brink of one
// refusal per case, and the last tests make memory or the stream fail. Calls must nest: Open,
// BeginGroup, BeginChunk, the data, EndChunk, EndGroup. The writer is built on doc.stream, so doc
// has to stay declared before it.
class ChunkWriterTest : public ::testing::Test {
protected:
    // Switches the allocation failure off again, because the memory test arms it and a setting
    // left behind would reach into the tests that follow.
    void TearDown() override { tb::testing::FailNthAllocation(0); }
    MemoryDoc doc{};
    ChunkWriter writer{doc.stream};
};

TEST_F(ChunkWriterTest, WritesLittleEndianHeadersPadsOddDataAndFixesSizesAtTheEnd) {
    ASSERT_EQ(writer.Open(), ChunkResult::Ok);
    ASSERT_EQ(writer.BeginGroup(Id("FORM"), kSizeNotYetFixed, Id("TEST")), ChunkResult::Ok);
    const Bytes odd = Str("abc");
    ASSERT_EQ(writer.WriteChunk(Id("ODD "), odd), ChunkResult::Ok);
    ASSERT_EQ(writer.BeginChunk(Id("EVEN"), 2), ChunkResult::Ok);
    ASSERT_EQ(writer.WriteI16(0x0102), ChunkResult::Ok);
    ASSERT_EQ(writer.EndChunk(), ChunkResult::Ok);
    // A group may stand inside a FORM beside data chunks. Both sizes are still open here, and each
    // is filled in when its own End call comes, the inner one first.
    ASSERT_EQ(writer.BeginGroup(Id("FORM"), kSizeNotYetFixed, Id("SUB ")), ChunkResult::Ok);
    ASSERT_EQ(writer.BeginChunk(Id("STR "), kSizeNotYetFixed), ChunkResult::Ok);
    ASSERT_EQ(writer.WritePString("hi"), ChunkResult::Ok);
    ASSERT_EQ(writer.EndChunk(), ChunkResult::Ok);
    ASSERT_EQ(writer.EndGroup(), ChunkResult::Ok);
    ASSERT_EQ(writer.EndGroup(), ChunkResult::Ok);
    EXPECT_TRUE(writer.Finished());

    // Sizes leave out a chunk's own header but count what is nested, pad bytes included: ODD takes
    // 8+3+1=12 bytes, EVEN 8+2=10, and SUB 8+4+(8+3+1)=24. The outer FORM therefore says
    // 4+12+10+24=50, and the document is 58 bytes long.
    const Bytes expected =
        Group("FORM", "TEST", {Chunk("ODD ", odd), Chunk("EVEN", {0x02, 0x01}),
                               Group("FORM", "SUB ", {Chunk("STR ", PStr("hi"))})});
    EXPECT_EQ(doc.Contents(), expected) << "got      " << Hex(doc.Contents()) << "\nexpected " << Hex(expected);
    // Spelled out once: "FORM" is stored as the bytes "MROF".
    EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 4), Str("MROF"));
}

TEST_F(ChunkWriterTest, DeclaredSizesAndAnEvenLimitAreHonoured) {
    // The limit covers the whole document and is met exactly: DATA takes 8+3+1=12 bytes, the group
    // type 4 more, which gives the declared 16, and the FORM header brings that to 24.
    ASSERT_EQ(writer.Open(24), ChunkResult::Ok);
    ASSERT_EQ(writer.BeginGroup(Id("FORM"), 16, Id("TEST")), ChunkResult::Ok);
    ASSERT_EQ(writer.BeginChunk(Id("DATA"), 3), ChunkResult::Ok);
    ASSERT_EQ(writer.WriteBytes(Str("xyz")), ChunkResult::Ok);
    ASSERT_EQ(writer.EndChunk(), ChunkResult::Ok);
    ASSERT_EQ(writer.EndGroup(), ChunkResult::Ok);
    EXPECT_EQ(doc.Contents(), Group("FORM", "TEST", {Chunk("DATA", Str("xyz"))}));
}

// Each case drives a fresh writer to the step that must be refused.
struct MisuseCase {
    const char* name;
    // Returns the result of the step under test; the steps that lead up to it go through STEP.
    std::function<ChunkResult(ChunkWriter&)> steps;
};

// Opens the usual outer FORM with its size left open, so that a refusal in a case using it does
// not come from a group size that ran out.
ChunkResult Form(ChunkWriter& w) { return w.BeginGroup(Id("FORM"), kSizeNotYetFixed, Id("TEST")); }

// Runs a step that must succeed. Returning r alone would not do: a setup step that itself answers
// WriterMisuse would look like the expected refusal, so ADD_FAILURE marks the test as failed
// first.
#define STEP(expr)                                          \
    do {                                                    \
        if (ChunkResult r = (expr); r != ChunkResult::Ok) { \
            ADD_FAILURE() << "setup step failed: " #expr;   \
            return r;                                       \
        }                                                   \
    } while (0)

// Where a case is about placement, its other arguments are valid, so that one rule alone can
// refuse it. PROP at the top level, for instance, declares 4 bytes, which is just enough for its
// type.
const MisuseCase kMisuseCases[] = {
    {"a data chunk at the top level", [](ChunkWriter& w) { return w.BeginChunk(Id("DATA"), 0); }},
    {"a PROP at the top level", [](ChunkWriter& w) { return w.BeginGroup(Id("PROP"), 4, Id("TEST")); }},
    {"a group through BeginChunk", [](ChunkWriter& w) { return w.BeginChunk(Id("FORM"), 4); }},
    {"an identifier that is not positive",
     [](ChunkWriter& w) { STEP(Form(w)); return w.BeginChunk(0x80000000u, 0); }},
    {"a zero identifier", [](ChunkWriter& w) { STEP(Form(w)); return w.BeginChunk(0, 0); }},
    {"a group type that is not positive",
     [](ChunkWriter& w) { return w.BeginGroup(Id("FORM"), kSizeNotYetFixed, 0xFFFFFFFFu); }},
    {"a negative size", [](ChunkWriter& w) { STEP(Form(w)); return w.BeginChunk(Id("DATA"), -2); }},
    {"a group too small for its type", [](ChunkWriter& w) { return w.BeginGroup(Id("FORM"), 2, Id("TEST")); }},
    {"a second top-level chunk",
     [](ChunkWriter& w) { STEP(Form(w)); STEP(w.EndGroup()); return Form(w); }},
    {"a PROP inside a FORM",
     [](ChunkWriter& w) { STEP(Form(w)); return w.BeginGroup(Id("PROP"), kSizeNotYetFixed, Id("TEST")); }},
    {"a chunk nested in a data chunk",
     [](ChunkWriter& w) { STEP(Form(w)); STEP(w.BeginChunk(Id("DATA"), 4)); return w.BeginChunk(Id("MORE"), 0); }},
    {"bytes with no chunk open", [](ChunkWriter& w) { return w.WriteU8(1); }},
    {"bytes straight into a group", [](ChunkWriter& w) { STEP(Form(w)); return w.WriteU8(1); }},
    {"bytes beyond the declared size",
     [](ChunkWriter& w) { STEP(Form(w)); STEP(w.BeginChunk(Id("DATA"), 1)); return w.WriteI16(7); }},
    {"ending before the declared size is reached",
     [](ChunkWriter& w) { STEP(Form(w)); STEP(w.BeginChunk(Id("DATA"), 2)); STEP(w.WriteU8(1)); return w.EndChunk(); }},
    {"a chunk larger than its group allows",
     [](ChunkWriter& w) { STEP(w.BeginGroup(Id("FORM"), 12, Id("TEST"))); return w.BeginChunk(Id("DATA"), 2); }},
    {"bytes beyond the group's size through an open-ended chunk",
     [](ChunkWriter& w) {
         STEP(w.BeginGroup(Id("FORM"), 14, Id("TEST")));
         STEP(w.BeginChunk(Id("DATA"), kSizeNotYetFixed));
         // These two bytes use up the group: 4 for the type, 8 for the DATA header and 2 of data
         // make 14. The next byte is refused although DATA itself has no declared size.
         STEP(w.WriteI16(1));
         return w.WriteU8(1);
     }},
    {"a pad byte that no longer fits the group",
     [](ChunkWriter& w) {
         STEP(w.BeginGroup(Id("FORM"), 13, Id("TEST")));
         STEP(w.BeginChunk(Id("DATA"), kSizeNotYetFixed));
         // The data byte still fits, as 4+8+1=13, but closing an odd chunk needs a pad byte, which
         // would be the fourteenth. The refusal therefore comes from EndChunk.
         STEP(w.WriteU8(1));
         return w.EndChunk();
     }},
    {"a pascal string longer than allowed",
     [](ChunkWriter& w) { STEP(Form(w)); STEP(w.BeginChunk(Id("DATA"), kSizeNotYetFixed)); return w.WritePString("toolong", 6); }},
    {"ending a group while a chunk is open",
     [](ChunkWriter& w) { STEP(Form(w)); STEP(w.BeginChunk(Id("DATA"), kSizeNotYetFixed)); return w.EndGroup(); }},
    {"ending a data chunk as a group", [](ChunkWriter& w) { STEP(Form(w)); return w.EndChunk(); }},
    {"the document limit", [](ChunkWriter& w) {
         // Opens the writer a second time, now with a limit, which works because nothing has been
         // written yet. The FORM would need 8+6=14 bytes, two more than allowed.
         STEP(w.Open(12));
         return w.BeginGroup(Id("FORM"), 6, Id("TEST"));
     }},
};

TEST_F(ChunkWriterTest, RefusesWhatBreaksTheFormat) {
    for (const MisuseCase& c : kMisuseCases) {
        // Each case gets its own block and writer, so an open chunk or a refusal in one case
        // cannot influence the next.
        MemoryDoc fresh;
        ChunkWriter w(fresh.stream);
        ASSERT_EQ(w.Open(), ChunkResult::Ok);
        EXPECT_EQ(c.steps(w), ChunkResult::WriterMisuse) << "case: " << c.name;
    }
    MemoryDoc fresh;
    ChunkWriter w(fresh.stream);
    EXPECT_EQ(w.Open(7), ChunkResult::WriterMisuse) << "an odd document limit";
    EXPECT_EQ(w.BeginGroup(Id("FORM"), kSizeNotYetFixed, Id("TEST")), ChunkResult::WriterMisuse)
        << "a writer that was not opened";
}

TEST_F(ChunkWriterTest, ABlockThatCannotGrowAnswersTheMemoryError) {
    ASSERT_EQ(writer.Open(), ChunkResult::Ok);
    // Armed after Open, so that the first allocation to fail is the one BeginGroup needs to make
    // room for the FORM header.
    tb::testing::FailNthAllocation(1);
    EXPECT_EQ(Form(writer), ChunkResult::MemoryFull);
    EXPECT_EQ(kivo::ToCode(ChunkResult::MemoryFull), tb::memFullErr);
}

TEST_F(ChunkWriterTest, OpenFailsWhenTheStreamCannotBePositioned) {
    kivo::MemoryByteStream released(tb::kNullHandle);
    ChunkWriter w(released);
    EXPECT_EQ(w.Open(), ChunkResult::StreamError);
}

}  // namespace
