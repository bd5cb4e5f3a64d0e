// The document readers over the committed fuzz corpus (fuzz/plugin/corpus/):
// each file's name starts with the result the link-document reader must
// answer ("ok--", "not-iff--", "bad-document--", "short-chunk--"); the query
// reader must answer a known code on every file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "link_document_test_support.h"
#include "plugin/link/LinkDocument.h"
#include "plugin/link/QueryDocument.h"

namespace {

using namespace chunktest;
using kivo::ChunkResult;

// Feeds each file of the corpus folder to the link reader and to both forms of the query reader.
// The part of the file name before "--" is looked up here to get the link reader's expected
// answer, so a new kind of result needs an entry before files can use it. The query reader has no
// fixed expectation per file, but its two forms must agree.
const std::map<std::string, ChunkResult> kExpectedByPrefix = {
    {"ok", ChunkResult::Ok},
    {"not-iff", ChunkResult::NotIff},
    {"bad-document", ChunkResult::BadDocument},
    {"short-chunk", ChunkResult::ShortChunk},
};

bool IsKnownReaderResult(ChunkResult r) {
    return r == ChunkResult::Ok || r == ChunkResult::NotIff || r == ChunkResult::BadDocument ||
           r == ChunkResult::ShortChunk;
}

TEST(LinkDocumentCorpusTest, EveryCorpusFileGetsItsExpectedResult) {
    const std::filesystem::path folder = std::filesystem::path(KIVO_SOURCE_DIR) / "fuzz/plugin/corpus";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Single hyphens belong to the prefix: "bad-document--x" gives "bad-document". A name
        // without "--" is looked up whole and fails the next check.
        const auto prefix = kExpectedByPrefix.find(name.substr(0, name.find("--")));
        ASSERT_NE(prefix, kExpectedByPrefix.end()) << name << ": the name does not start with a known result";
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++files;

        MemoryDoc linkDoc(bytes);
        kivo::LinkDocumentDescription link;
        EXPECT_EQ(kivo::DecodeLinkDocument(linkDoc.stream, &link), prefix->second) << name;

        // A second copy of the bytes, because the link reader has already moved through the first
        // stream.
        MemoryDoc queryDoc(bytes);
        kivo::QueryContents query;
        const ChunkResult q = kivo::DecodeQueryDocument(queryDoc.stream, &query);
        EXPECT_TRUE(IsKnownReaderResult(q)) << name << ": query reader answered " << Describe(q);

        tb::Handle list = 0, text = 0;
        std::string column, target;
        const ChunkResult h = kivo::ReadQueryDocument(queryDoc.block.get(), {&list, &text, &column, &target});
        EXPECT_EQ(h, q) << name << ": the handle-level reader agrees with the stream reader";
        // The blocks handed back belong to the caller, so they are released in each round.
        tb::DisposeHandle(list);
        tb::DisposeHandle(text);
    }
    // An empty folder would pass the loop without checking anything.
    EXPECT_GE(files, 20) << "the corpus folder " << folder << " lost its files";
}

}  // namespace
