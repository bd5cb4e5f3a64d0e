// Text and image commands 96, 97, 102 and 103 against dbdouble, with the
// bytes handed to and taken from DB-Library captured: conversion of texts,
// the picture swap and the text-write mode, sizes, and refused objects.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands_test_support.h"
#include "plugin/dblib/TextImage.h"

namespace kivo::commandstest {
namespace {

using abi::ValueKind;
using testhost::AlertShown;
using testhost::HandleBytes;
using testhost::LongValue;
using testhost::TextValue;

constexpr int kWriteText = 96, kMoreText = 97, kReadText = 102, kTextSize = 103;
constexpr std::uint8_t kMacAUmlaut = 0x8A, kLatinAUmlaut = 0xE4;

// What dbwritetext and dbmoretext received.
struct WriteCall {
    std::string object;
    std::vector<std::uint8_t> textPointer, timestamp;  // empty for null
    int log = 0;
    DBINT size = 0;
    bool dataNull = true;
    std::vector<std::uint8_t> data;  // size bytes, plus the byte after them when it is a text
};
std::vector<WriteCall> gWrites;
std::vector<std::vector<std::uint8_t>> gChunks;
bool gDataIsText = false;
// What dbreadtext hands out, and the sizes it was asked for.
std::vector<std::uint8_t> gServerBytes;
STATUS gReadResult = 0;
std::vector<DBINT> gReadSizes;

std::vector<std::uint8_t> Sequence(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
    return bytes;
}

std::vector<std::uint8_t> SwappedHeader(std::vector<std::uint8_t> bytes) {
    for (std::size_t i = 0; i + 1 < 10 && i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

class TextImageTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        gWrites.clear();
        gChunks.clear();
        gDataIsText = false;
        gServerBytes.clear();
        gReadResult = 0;
        gReadSizes.clear();
        table.dbwritetext = [](DBPROCESS*, char* object, DBBINARY* pointer, DBTINYINT, DBBINARY* stamp, DBBOOL log,
                               DBINT size, BYTE* text) -> RETCODE {
            WriteCall call{object, {}, {}, log, size, text == nullptr, {}};
            if (pointer) call.textPointer.assign(pointer, pointer + DBTXPLEN);
            if (stamp) call.timestamp.assign(stamp, stamp + DBTXTSLEN);
            if (text) call.data.assign(text, text + size + (gDataIsText ? 1 : 0));
            gWrites.push_back(call);
            return SUCCEED;
        };
        table.dbmoretext = [](DBPROCESS*, DBINT size, const BYTE* text) -> RETCODE {
            gChunks.emplace_back(text, text + size);
            return SUCCEED;
        };
        table.dbreadtext = [](DBPROCESS*, void* buffer, DBINT size) -> STATUS {
            gReadSizes.push_back(size);
            if (gReadResult <= 0) return gReadResult;
            std::memcpy(buffer, gServerBytes.data(), static_cast<std::size_t>(gReadResult));
            return gReadResult;
        };
    }
    Outcome Write(const std::string& source, std::int32_t size, std::int16_t swap, const std::string& pointer = "",
                  const std::string& stamp = "") {
        return Call(kWriteText, {Handle{connection}, Str{"t.notes"}, Str{pointer}, Str{stamp}, Integer{1}, Long{size},
                                 Str{source}, Integer{swap}});
    }
    Outcome More(const std::string& source, std::int32_t size) {
        return Call(kMoreText, {Handle{connection}, Long{size}, Str{source}});
    }
    Outcome Read(const std::string& target, std::int32_t size, std::int16_t swap) {
        return Call(kReadText, {Handle{connection}, Str{target}, Long{size}, Integer{swap}});
    }
    void PictureVariable(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        host.variables[name] = DataValue(ValueKind::Picture, bytes);
    }
    std::vector<std::uint8_t> PictureBytes(const std::string& name) {
        return HandleBytes(abi::GetU32(Variable(name).data() + abi::hv::DataHandle));
    }
};

TEST_F(TextImageTest, WholeTextIsSentConvertedWithItsPointerAndTimestamp) {
    std::string text(5000, 'a');
    text[4999] = static_cast<char>(kMacAUmlaut);
    host.variables["notes"] = TextValue(text);
    gDataIsText = true;
    ASSERT_EQ(Write("notes", -1, 1, "00112233445566778899AABBCCDDEEFF", "0102030405060708").number, SUCCEED);
    ASSERT_EQ(gWrites.size(), 1u);
    const WriteCall& call = gWrites[0];
    EXPECT_EQ(call.object, "t.notes");
    EXPECT_EQ(call.size, 5000) << "size -1 is the whole text";
    ASSERT_EQ(call.data.size(), 5001u);
    EXPECT_EQ(call.data[4999], kLatinAUmlaut) << "host characters become server characters";
    EXPECT_EQ(call.data[5000], 0) << "the text is NUL-terminated";
    EXPECT_EQ(call.textPointer[1], 0x11);
    EXPECT_EQ(call.textPointer[15], 0xFF);
    EXPECT_EQ(call.timestamp, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(call.log, 1);
    EXPECT_EQ(HandleBytes(abi::GetU32(Variable("notes").data() + abi::hv::TextHandle))[4999], kMacAUmlaut)
        << "the host's own text is left as it was";
}

TEST_F(TextImageTest, WithoutSourceTheDataFollowInPieces) {
    host.variables["piece"] = TextValue("abcdefghij");
    Write("", 30, 1);
    ASSERT_EQ(gWrites.size(), 1u);
    EXPECT_TRUE(gWrites[0].dataNull) << "dbwritetext is called without data";
    EXPECT_EQ(gWrites[0].size, 30) << "with the size as given";
    EXPECT_TRUE(gWrites[0].textPointer.empty() && gWrites[0].timestamp.empty()) << "empty texts pass null";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(More("piece", -1).number, SUCCEED);
    ASSERT_EQ(gChunks.size(), 3u);
    EXPECT_EQ(std::string(gChunks[2].begin(), gChunks[2].end()), "abcdefghij");
}

TEST_F(TextImageTest, PictureChunksAreSwappedOnlyWhileTheFirstIsPending) {
    const std::vector<std::uint8_t> picture = Sequence(14);
    PictureVariable("photo", picture);
    Write("", 28, 2);  // swap flag 2: the first chunk that follows is swapped
    More("photo", -1);
    More("photo", -1);
    ASSERT_EQ(gChunks.size(), 2u);
    EXPECT_EQ(gChunks[0], SwappedHeader(picture)) << "the first ten bytes of the first chunk are swapped";
    EXPECT_EQ(gChunks[1], picture) << "the second chunk goes unchanged";
    EXPECT_EQ(PictureBytes("photo"), picture) << "the host's picture is never swapped";

    gChunks.clear();
    Write("", 14, 1);  // swap flag 1: nothing is swapped
    More("photo", -1);
    EXPECT_EQ(gChunks.at(0), picture);
}

TEST_F(TextImageTest, PictureWrittenAtOnceIsSwappedWhenTheFlagIsZero) {
    const std::vector<std::uint8_t> picture = Sequence(12);
    PictureVariable("photo", picture);
    Write("photo", -1, 0);
    EXPECT_EQ(gWrites.at(0).data, SwappedHeader(picture));
    gWrites.clear();
    Write("photo", -1, 1);
    EXPECT_EQ(gWrites.at(0).data, picture) << "swap flag 1 sends the bytes as they are";
    host.variables["blob"] = DataValue(ValueKind::Blob, picture);
    gWrites.clear();
    Write("blob", 5, 0);
    EXPECT_EQ(gWrites.at(0).data, Sequence(5)) << "a binary object is never swapped";
}

TEST_F(TextImageTest, RefusedSourcesAndSizes) {
    host.variables["piece"] = TextValue("abcde");
    host.variables["blob"] = DataValue(ValueKind::Blob, Sequence(4));
    host.variables["count"] = LongValue(3);
    struct Case {
        const char* what;
        std::function<Outcome()> run;
        std::int32_t result;
        int alert;
    };
    const std::vector<Case> cases = {
        {"96 size above the length", [&] { return Write("piece", 6, 1); }, 0, kAlertSizeOutsideData},
        {"96 size below -1", [&] { return Write("piece", -2, 1); }, 0, kAlertSizeOutsideData},
        {"96 a long integer", [&] { return Write("count", -1, 1); }, -1, kAlertNotTextPictureOrBinary},
        {"96 no such variable", [&] { return Write("missing", -1, 1); }, 0, 1060},
        {"97 size 0", [&] { return More("piece", 0); }, 0, kAlertSizeOutsideData},
        {"97 a binary object", [&] { return More("blob", -1); }, 0, kAlertNotTextOrPicture},
        {"102 a long integer", [&] { return Read("count", 10, 1); }, -1, kAlertNotTextPictureOrBinary},
        {"102 text of 32768", [&] { return Read("piece", 32768, 1); }, -1, kAlertSizeOutsideData},
    };
    for (const Case& c : cases) {
        tb::ClearRecordedAlerts();
        EXPECT_EQ(c.run().number, c.result) << c.what;
        EXPECT_TRUE(AlertShown(c.alert)) << c.what << ": alert " << c.alert << " expected";
    }
    EXPECT_TRUE(gWrites.empty() && gChunks.empty() && gReadSizes.empty()) << "DB-Library is never called";
}

TEST_F(TextImageTest, ReadTextOf32767IsAcceptedAndConverted) {
    host.variables["notes"] = TextValue("");
    gServerBytes = {'o', 'k', kLatinAUmlaut};
    gReadResult = 3;
    EXPECT_EQ(Read("notes", 32767, 1).number, 3);
    EXPECT_EQ(gReadSizes, (std::vector<DBINT>{32767}));
    const HostValue& notes = Variable("notes");
    EXPECT_EQ(abi::Get16(notes.data() + abi::hv::TextLength), 3);
    EXPECT_EQ(HandleBytes(abi::GetU32(notes.data() + abi::hv::TextHandle)),
              (std::vector<std::uint8_t>{'o', 'k', kMacAUmlaut}))
        << "server characters become host characters";
}

TEST_F(TextImageTest, ReadPictureIsSwappedAndFollowedByItsTrailer) {
    gServerBytes = Sequence(12);
    gReadResult = 12;
    EXPECT_EQ(Read("[People]Photo", 100, 0).number, 12);
    const tb::Handle stored = abi::GetU32(Field("Photo").slots.data() + abi::hb::DataHandle);
    std::vector<std::uint8_t> expected = SwappedHeader(Sequence(12));
    expected.insert(expected.end(), {0, 0, 0, 0, 0, 1});
    EXPECT_EQ(HandleBytes(stored), expected) << "12 bytes read, swapped, then 0, 0, 0, 0, 0, 1";
}

TEST_F(TextImageTest, EndOfRowsMarksTheConnectionAvailable) {
    host.variables["notes"] = TextValue("keep");
    gReadResult = NO_MORE_ROWS;
    EXPECT_EQ(Read("notes", 10, 1).number, NO_MORE_ROWS);
    EXPECT_EQ(CallCount("dbsetavail"), 1) << Log();
    EXPECT_EQ(HandleBytes(abi::GetU32(Variable("notes").data() + abi::hv::TextHandle)),
              (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}))
        << "nothing is stored";
}

TEST_F(TextImageTest, TextSizeIsDbTextSize) {
    double_->setResult("dbtextsize", 4321);
    EXPECT_EQ(Call(kTextSize, {Handle{connection}}).number, 4321);
}

}  // namespace
}  // namespace kivo::commandstest
