// Link documents of live links against dbdouble and the fake host: a saved
// file's first bytes, type and creator; command 67 building the same link
// again from it (bindings, WHERE clause, key condition); the cases in which
// command 67 makes no link; loading into the dialog's fields; command 87.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "commands_test_support.h"
#include "link_document_test_support.h"
#include "plugin/core/CountedList.h"
#include "plugin/link/ChunkTypes.h"
#include "plugin/link/LinkDocumentCommands.h"
#include "plugin/link/LinkDocumentLoad.h"
#include "plugin/link/LinkDocumentSave.h"
#include "plugin/link/LinkRecord.h"
#include "plugin/link/QueryApply.h"
#include "plugin/link/QueryDocument.h"
#include "toolbox/Files.h"

namespace kivo::commandstest {
namespace {

using chunktest::Bytes;
using chunktest::Cat;
using chunktest::Chunk;
using chunktest::Group;
using chunktest::PStr;
using chunktest::Str;

// Takes live links through the plugin's commands, saves them as documents, and opens those
// documents again as new links or as dialog fields. The fixture gives each test a folder of its
// own and makes it the current folder, because command 67 is handed bare file names. DescribedLink
// builds the usual source link with commands 66, 69 and 71, and results are read back through
// ReadLinkSnapshot or LinkLock. Other tests write documents byte by byte to reach contents that a
// saved link would not produce.
constexpr int kNewLink = 66, kOpenDocument = 67, kBind = 69, kWhere = 71, kClauseText = 87;
constexpr std::int16_t kNo = 0;

class LinkDocumentCommandsTest : public CommandsTest {
protected:
    // The folder name carries the process id and the test name, so that tests running side by side
    // do not share files. Anything left under that name is removed before the folder is created,
    // and the current folder is remembered before it is changed.
    void SetUp() override {
        CommandsTest::SetUp();
        double_->setResult("dbresults", SUCCEED);
        folder_ = std::filesystem::temp_directory_path() /
                  ("kivo-linkdoc-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        previousFolder_ = tb::DefaultFolder();
        tb::SetDefaultFolder(folder_.string());
    }
    // Puts the old current folder back before deleting the test's own, so that the setting does
    // not point at a folder that is gone. The base class is torn down last, the reverse of SetUp.
    void TearDown() override {
        tb::SetDefaultFolder(previousFolder_);
        std::filesystem::remove_all(folder_);
        CommandsTest::TearDown();
    }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    // Both integer flags are passed as 0, and a document saved from such a link has a GLOB with
    // zeros after the table number. The command's numeric result is the link handle.
    tb::Handle ReadOnlyLink(const std::string& tableName = "people") {
        return static_cast<tb::Handle>(Call(kNewLink, {querytest::Handle{connection}, querytest::Str{"db"},
                                                       querytest::Str{tableName}, Integer{kNo}, Integer{kNo},
                                                       querytest::Handle{tb::kNullHandle}})
                                           .number);
    }
    // A link on "people" binding two fields and a variable, with a WHERE clause.
    tb::Handle DescribedLink() {
        const tb::Handle link = ReadOnlyLink();
        // The variable exists before the bind that names it. Unlike the two fields, it belongs to
        // no host table, which is what the reopening test relies on.
        host.variables["Count"] = testhost::LongValue(0);
        // A result of 1 means the column was bound. The order name, count, id matters, since the
        // tests compare bindings as ordered lists.
        EXPECT_EQ(Call(kBind, {querytest::Handle{link}, querytest::Str{"name"}, querytest::Str{"[People]Name"}}).number, 1);
        EXPECT_EQ(Call(kBind, {querytest::Handle{link}, querytest::Str{"count"}, querytest::Str{"Count"}}).number, 1);
        EXPECT_EQ(Call(kBind, {querytest::Handle{link}, querytest::Str{"id"}, querytest::Str{"[People]Id"}}).number, 1);
        // The empty last argument adds no further FROM tables; the test on applying a query passes
        // "towns t" there.
        Call(kWhere, {querytest::Handle{link}, Text{"id > 3"}, querytest::Str{""}});
        return link;
    }
    // Takes a bare file name, which command 67 looks up in the current folder set by SetUp. A null
    // handle means that no link was made.
    tb::Handle OpenDocument(const std::string& name) {
        return static_cast<tb::Handle>(Call(kOpenDocument, {querytest::Handle{connection}, querytest::Str{name},
                                                            querytest::Handle{tb::kNullHandle}})
                                           .number);
    }

    // Reads the file in binary so that no byte is translated. A file that cannot be opened gives
    // an empty result, so callers check the size before they index into it.
    static Bytes FileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Writes raw bytes as a file of type `type`.
    static void WriteDocument(const std::string& path, const Bytes& bytes, tb::ResType type = kLinkDocumentFileType) {
        // Creates the file first to give it its type and creator, which the stream below does not
        // set; it fills in the data alone. A failing ASSERT leaves this helper but not the test
        // that called it.
        ASSERT_EQ(tb::CreateFile(path, type, kLinkDocumentCreator), tb::noErr) << path;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // What identifies a binding, to compare two links.
    static std::vector<std::string> BindingLines(const LinkSnapshot& snapshot) {
        std::vector<std::string> lines;
        for (const ColumnBinding& b : snapshot.bindings) {
            // A field binding gives "name -> 1/1 " with a space at the end, because its variable
            // name is empty, while a variable binding gives "count -> 0/0 Count". The expected
            // strings must keep that trailing space.
            lines.push_back(std::string(BindingColumn(b)) + " -> " + std::to_string(b.hostTable) + "/" +
                            std::to_string(b.hostField) + " " + std::string(b.variable()));
        }
        return lines;
    }

    std::filesystem::path folder_;
    // The current folder as it was before the test, restored by TearDown.
    std::string previousFolder_;
};

TEST_F(LinkDocumentCommandsTest, ASavedDocumentBeginsWithTheFormAndGlobHeadersAndIsALinkDocumentFile) {
    const tb::Handle link = DescribedLink();
    const std::string path = PathOf("people.link");
    ASSERT_EQ(SaveLinkDocument(context, link, tb::kNullHandle, path, {}), 0);

    const Bytes bytes = FileBytes(path);
    // The checks below read up to byte 24: 8 for the FORM header, 4 for its type, 8 for the GLOB
    // header and 4 for the GLOB data.
    ASSERT_GE(bytes.size(), 24u) << "the file is too short to hold the FORM header and GLOB";
    // Puts the little-endian size together from its four bytes. The highest one is widened to
    // unsigned before the shift, since shifting it by 24 as an int could run into the sign bit.
    const std::uint32_t formSize = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<std::uint32_t>(bytes[7]) << 24);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), Str("MROF"));
    EXPECT_EQ(formSize, bytes.size() - 8) << "the FORM size counts everything after its header";
    // Identifiers are stored with their bytes reversed, so Cont reads "tnoC" and GLOB reads
    // "BOLG". The GLOB size of 4 follows, lowest byte first.
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 20), Cat({Str("tnoC"), Str("BOLG"), Bytes{4, 0, 0, 0}}));
    EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.begin() + 24), (Bytes{1, 0, 0, 0}))
        << "GLOB: host table 1, not updatable, no transactions";

    tb::ResType type = 0, creator = 0;
    ASSERT_EQ(tb::GetFileInfo(path, &type, &creator), tb::noErr);
    EXPECT_EQ(type, kLinkDocumentFileType) << "type 'Cont'";
    EXPECT_EQ(creator, kLinkDocumentCreator) << "creator 'KVDB'";
}

TEST_F(LinkDocumentCommandsTest, ASavedDocumentHoldsNamesBindingsAndTheWhereClauseAsAQuery) {
    const tb::Handle link = DescribedLink();
    const std::string path = PathOf("people.link");
    // With a null query handle, the link's own WHERE clause goes into the document, as the last
    // check of this test shows.
    ASSERT_EQ(SaveLinkDocument(context, link, tb::kNullHandle, path, {}), 0);
    LinkDocumentDescription document;
    ASSERT_EQ(LoadLinkDocumentFile(path, &document), 0);
    EXPECT_EQ(document.databaseName, "db");
    EXPECT_EQ(document.tableName, "people");
    EXPECT_EQ(document.hostTable, 1);
    std::vector<std::string> names;
    // Compares the names without their type parts. The variable Count is stored by its bare name
    // like a field, so the document does not tell that it was a variable.
    for (const LinkBindingCell& cell : document.bindings)
        names.push_back(std::string(BindingColumnName(cell)) + "=" + std::string(BindingHostFieldName(cell)));
    EXPECT_EQ(names, (std::vector<std::string>{"name=Name", "count=Count", "id=Id"}));
    // The description holds the query as plain bytes, while QueryClauseText wants a handle, so the
    // bytes are copied into a block that is released at the end of the test.
    const tb::OwnedHandle query(tb::NewHandleFromBytes(document.query.data(), document.query.size()));
    EXPECT_EQ(QueryClauseText(query.get()).text, std::optional<std::string>("id > 3"));
}

TEST_F(LinkDocumentCommandsTest, Command67BuildsTheSameLinkFromADocumentOfTheCurrentFolder) {
    const tb::Handle link = DescribedLink();
    ASSERT_EQ(SaveLinkDocument(context, link, tb::kNullHandle, PathOf("people.link"), {}), 0);
    const tb::Handle again = OpenDocument("people.link");
    ASSERT_NE(again, tb::kNullHandle) << "command 67 must open a document of the current folder without a dialog";
    // Opening must build a second link instead of handing back the one that was saved; otherwise
    // the comparisons below would compare a link with itself.
    ASSERT_NE(again, link);
    const LinkSnapshot original = *ReadLinkSnapshot(link);
    const LinkSnapshot loaded = *ReadLinkSnapshot(again);
    EXPECT_EQ(loaded.databaseName, original.databaseName);
    EXPECT_EQ(loaded.tableName, original.tableName);
    EXPECT_EQ(loaded.updatable, original.updatable);
    EXPECT_EQ(loaded.hostTable, original.hostTable);
    // A document's binding always names a field of its host table: the
    // variable binding is refused and reported, the fields are found again.
    EXPECT_EQ(BindingLines(loaded), (std::vector<std::string>{"name -> 1/1 ", "id -> 1/8 "}));
    EXPECT_EQ(BindingLines(original), (std::vector<std::string>{"name -> 1/1 ", "count -> 0/0 Count", "id -> 1/8 "}));
    EXPECT_TRUE(testhost::AlertShown(1060)) << "the binding of Count is refused and reported";
    EXPECT_EQ(loaded.whereText, "id > 3") << "the document's query becomes the WHERE clause";
}

TEST_F(LinkDocumentCommandsTest, AQueryWithKeyConditionIsSavedAndAppliedAgain) {
    const tb::Handle link = DescribedLink();
    const tb::OwnedHandle clause(tb::NewHandleFromBytes("where id < 9", 12));
    // The offset 6 skips "where ", so the document keeps "id < 9". The last two arguments are the
    // key column and the host field that it is matched with.
    const tb::OwnedHandle query(BuildQueryDocument(tb::kNullHandle, clause.get(), 6, "id", "[People]Id"));
    ASSERT_TRUE(query);
    // The query passed here takes the place of the link's own clause: the link says "id > 3", yet
    // the reopened one has "id < 9".
    ASSERT_EQ(SaveLinkDocument(context, link, query.get(), PathOf("keyed.link"), {}), 0);
    const tb::Handle again = OpenDocument("keyed.link");
    ASSERT_NE(again, tb::kNullHandle);
    // Copies the record while the temporary lock lasts. Its handle fields still name the link's
    // own blocks, so the test reads them but does not dispose of them.
    const LinkRecord record = *LinkLock(again);
    EXPECT_EQ(HandleText(record.whereText), "id < 9") << "the clause without its first six characters";
    EXPECT_EQ(LinkText(record.keyColumn), "id");
    EXPECT_EQ(record.keyTable, 1);
    EXPECT_EQ(record.keyField, 8) << "[People]Id is field 8";
}

TEST_F(LinkDocumentCommandsTest, Command67MakesNoLinkWhenItHasNoDocumentToRead) {
    const Bytes glob = Chunk("GLOB", {1, 0, 0, 0});
    const Bytes database = Chunk("DBAS", PStr("db"));
    const Bytes tableChunk = Chunk("TABL", PStr("people"));
    const Bytes bind = Chunk("BIND", Cat({PStr("name\tx"), PStr("Name")}));
    const Bytes good = Group("FORM", "Cont", {glob, database, tableChunk, bind});
    WriteDocument(PathOf("good.link"), good);
    // Opens the intact document first, so that the null handles further down can be put down to
    // the single change made in each file.
    ASSERT_NE(OpenDocument("good.link"), tb::kNullHandle) << "the hand-built document itself is readable";

    WriteDocument(PathOf("nobind.link"), Group("FORM", "Cont", {glob, database, tableChunk}));
    // The last BIND string, "Name" with its length byte, takes 5 bytes, so cutting 6 also removes
    // the "x" before it. The FORM and BIND sizes still claim the full length.
    WriteDocument(PathOf("truncated.link"), Bytes(good.begin(), good.end() - 6));
    // The bytes are the good ones and the file type alone differs, so this case shows that the
    // type is looked at as well as the contents.
    WriteDocument(PathOf("text.link"), good, tb::FourCC("TEXT"));
    struct Case {
        std::string name;
        const char* why;
    };
    const Case cases[] = {
        {"", "an empty name needs the open dialog"},
        {"missing.link", "a name not in the current folder needs the open dialog"},
        {"text.link", "a file of another type needs the open dialog"},
        {"nobind.link", "a document without BIND makes no link"},
        {"truncated.link", "a document that cannot be read whole makes no link"},
    };
    for (const Case& c : cases) EXPECT_EQ(OpenDocument(c.name), tb::kNullHandle) << c.why;
}

TEST_F(LinkDocumentCommandsTest, ABindingThatIsRefusedIsReportedAndTheOthersStillBind) {
    const Bytes document = Group("FORM", "Cont",
                                 {Chunk("GLOB", {1, 0, 0}),  // the older GLOB without useTransactions
                                  Chunk("DBAS", PStr("d")), Chunk("TABL", PStr("people")),
                                  Chunk("BIND", Cat({PStr("name\tx"), PStr("Name")})),
                                  Chunk("BIND", Cat({PStr("other.x\tx"), PStr("Salary\tR")})),
                                  Chunk("BIND", Cat({PStr("id"), PStr("Id")}))});
    // The refused binding stands between two good ones, so the check on the snapshot shows both
    // that loading goes on after it and that the order of the others is kept.
    WriteDocument(PathOf("mixed.link"), document);
    const tb::Handle link = OpenDocument("mixed.link");
    ASSERT_NE(link, tb::kNullHandle);
    EXPECT_TRUE(testhost::AlertShown(1072)) << "a column prefixed with another table is refused and reported";
    const LinkSnapshot snapshot = *ReadLinkSnapshot(link);
    EXPECT_EQ(BindingLines(snapshot), (std::vector<std::string>{"name -> 1/1 ", "id -> 1/8 "}));
    EXPECT_FALSE(snapshot.useTransactions) << "a 3-byte GLOB means no transactions";
}

TEST_F(LinkDocumentCommandsTest, LoadingForTheDialogFillsTheFieldsOrResetsThem) {
    const tb::Handle link = DescribedLink();
    const std::string path = PathOf("people.link");
    ASSERT_EQ(SaveLinkDocument(context, link, tb::kNullHandle, path, {}), 0);
    DialogDocument fields;
    ASSERT_TRUE(LoadLinkDocumentForDialog(path, &fields));
    EXPECT_EQ(fields.databaseName, "db");
    EXPECT_EQ(fields.tableName, "people");
    EXPECT_EQ(fields.hostTable, 1);
    EXPECT_EQ(fields.bindings.size(), 3u);
    // Loading hands the query over as a handle that the caller has to release, which this owner
    // does.
    const tb::OwnedHandle query(fields.query);
    EXPECT_EQ(QueryClauseText(query.get()).text, std::optional<std::string>("id > 3"));

    // A WHER chunk claiming more bytes than its FORM holds, after two BINDs:
    // the rows read stay, the rest is reset.
    const Bytes bind = Chunk("BIND", Cat({PStr("id\tint"), PStr("Id\tLongint")}));
    // The GLOB bytes 1, 1 read as table 257, and the next one sets updatable. Finding table 1 and
    // updatable false afterwards therefore proves a reset and not values that happened to match.
    WriteDocument(PathOf("cut.link"), Group("FORM", "Cont",
                                            {Chunk("GLOB", {1, 1, 1, 0}), Chunk("DBAS", PStr("db")),
                                             Chunk("TABL", PStr("people")), bind, bind,
                                             chunktest::Header(chunktest::Id("WHER"), 100)}));
    DialogDocument reset;
    // False stands for any document that could not be read whole, even when some of its chunks
    // were good.
    EXPECT_FALSE(LoadLinkDocumentForDialog(PathOf("cut.link"), &reset));
    EXPECT_EQ(reset.databaseName, "");
    EXPECT_EQ(reset.tableName, "");
    EXPECT_EQ(reset.hostTable, 1);
    EXPECT_FALSE(reset.updatable);
    EXPECT_EQ(reset.query, tb::kNullHandle);
    EXPECT_FALSE(reset.useTransactions);
    EXPECT_EQ(reset.bindings.size(), 2u) << "rows already read stay";
}

TEST_F(LinkDocumentCommandsTest, ApplyingAQueryReplacesTheWhereClauseAndDropsTheFromTables) {
    const tb::Handle link = ReadOnlyLink();
    // Gives the link a clause and a FROM table first, so that the test can see both go away.
    Call(kWhere, {querytest::Handle{link}, Text{"a = 1"}, querytest::Str{"towns t"}});
    // With neither a clause nor a key column there is no content for a query document, and the
    // result is null instead of an empty document.
    const tb::OwnedHandle keyOnly(BuildQueryDocument(tb::kNullHandle, tb::kNullHandle, 0, "", ""));
    EXPECT_FALSE(keyOnly) << "nothing to build";
    const tb::OwnedHandle clause(tb::NewHandleFromBytes("b = 2", 5));
    const tb::OwnedHandle query(BuildQueryDocument(tb::kNullHandle, clause.get(), 0, "", ""));
    ApplyQueryToLink(context, link, query.get());
    const LinkRecord record = *LinkLock(link);
    EXPECT_EQ(HandleText(record.whereText), "b = 2");
    EXPECT_EQ(record.extraTables, tb::kNullHandle);
    // A zero in the first position is an empty name.
    EXPECT_EQ(record.keyColumn[0], 0) << "no key column, no key condition";
}

TEST_F(LinkDocumentCommandsTest, Command87AnswersTheClauseTextOrAnEmptyText) {
    host.variables["Wanted"] = testhost::LongValue(0);
    const tb::OwnedHandle clause(tb::NewHandleFromBytes("where price > $100", 18));
    const tb::OwnedHandle withText(BuildQueryDocument(tb::kNullHandle, clause.get(), 6, "", ""));
    // No clause is given here, but a key column is, and that is enough for a document to be built.
    // The variable Wanted set above serves as its target.
    const tb::OwnedHandle keyOnly(BuildQueryDocument(tb::kNullHandle, tb::kNullHandle, 0, "id", "Wanted"));
    const tb::OwnedHandle notAQuery(tb::NewHandleFromBytes("garbage!", 8));
    struct Case {
        tb::Handle document;
        std::string expected;
        const char* why;
    };
    // The table borrows the handles, so the owners declared above must outlive the loop.
    const Case cases[] = {
        {withText.get(), "price > $100", "the WHRT text"},
        {keyOnly.get(), "", "a query without clause text"},
        {notAQuery.get(), "", "a block that is no query document"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(kClauseText, {querytest::Handle{c.document}}).text, c.expected) << c.why;
}

}  // namespace
}  // namespace kivo::commandstest
