// Catalogs as the plug-in reads them: sysobjects, syscolumns with Sybase's
// type codes and nullable status, systypes, sysindexes through
// sp_Get1IndexQX and sp_GetTypeQX, object_id(), databases and use.
#include "RecordingSink.h"

#include <sqlite3.h>

#include "engine/Sha256.h"

namespace tdslite::test {
namespace {

TEST_F(EngineTest, SysobjectsListsTablesAndViewsWithTheirTypes)
{
    ok("create table people (id int, name varchar(20)) create view adults as select id from people");
    EXPECT_EQ(rows("select name,type from sysobjects where type = 'U' or type = 'V' order by name"), "adults|V ;people|U ;");
    EXPECT_EQ(rows("select name from sysobjects where type='U' or type='V' order by type"), "people;adults;");
    EXPECT_EQ(rows("select type from sysobjects where name = \"people\""), "U ;");
    EXPECT_EQ(rows("select count(*) from sysobjects where name = 'sysobjects' and type = 'S'"), "1;");
}

struct CatalogColumnCase {
    const char* declaration;
    int type;
    int status;
    const char* typeName;
};

const CatalogColumnCase kCatalogColumns[] = {
    {"int", 56, 0, "int"},           {"int null", 38, 8, "int"},          {"smallint null", 38, 8, "smallint"},
    {"tinyint", 48, 0, "tinyint"},   {"bit", 50, 0, "bit"},               {"float", 62, 0, "float"},
    {"float null", 109, 8, "float"}, {"real null", 109, 8, "real"},       {"money", 60, 0, "money"},
    {"money null", 110, 8, "money"}, {"smallmoney", 122, 0, "smallmoney"}, {"datetime", 61, 0, "datetime"},
    {"datetime null", 111, 8, "datetime"}, {"smalldatetime", 58, 0, "smalldatetime"},
    {"char(4)", 47, 0, "char"},      {"char(4) null", 39, 8, "char"},     {"varchar(9)", 39, 0, "varchar"},
    {"binary(3)", 45, 0, "binary"},  {"varbinary(3) null", 37, 8, "varbinary"}, {"text null", 35, 8, "text"},
    {"image null", 34, 8, "image"},  {"timestamp null", 37, 8, "timestamp"},
};

TEST_F(EngineTest, SyscolumnsCarriesSybaseTypeCodesNullableStatusAndUserTypes)
{
    for (std::size_t i = 0; i < std::size(kCatalogColumns); ++i) {
        const CatalogColumnCase& c = kCatalogColumns[i];
        SCOPED_TRACE(c.declaration);
        const std::string table = "cc" + std::to_string(i);
        ok("create table " + table + " (" + (std::string(c.declaration).rfind("timestamp", 0) == 0 ? "" : "col ") +
           c.declaration + ")");
        const std::string id = rows("select id from sysobjects where name = \"" + table + "\" and (type = \"U\" or type =\"V\")");
        ASSERT_NE(id, "<no result>");
        const std::string objectId = id.substr(0, id.size() - 1);
        const std::string colName = std::string(c.declaration).rfind("timestamp", 0) == 0 ? "timestamp" : "col";
        EXPECT_EQ(rows("select name, type, status from syscolumns where id=" + objectId),
                  colName + "|" + std::to_string(c.type) + "|" + std::to_string(c.status) + ";");
        EXPECT_EQ(rows("select c.name,t.name from syscolumns c,systypes t where c.usertype=t.usertype and id=" + objectId),
                  colName + "|" + c.typeName + ";");
        EXPECT_EQ(rows("select name from syscolumns where id = $" + objectId), colName + ";")
            << "a money literal compares with the integer id";
    }
}

TEST_F(EngineTest, TimestampColumnIsFoundThroughObjectIdAndAddedByAlterTable)
{
    ok("create table linked (k int, v varchar(10) null)");
    const std::string probe = "select name from syscolumns where id=object_id(\"linked\") and name=\"timestamp\"";
    EXPECT_EQ(rows(probe), "");
    ok("alter table linked add timestamp null");
    EXPECT_EQ(rows(probe), "timestamp;");
    EXPECT_EQ(rows("select object_id('dbo.linked') = object_id('linked')"), "1;");
}

TEST_F(EngineTest, PluginProceduresAnswerUniqueIndexColumnsAndTypeCodes)
{
    ok("create table keyed (a int, b varchar(5), c money null) create unique index keyed_ab on keyed (a, b)"
       " create table unkeyed (a int) create index plain on unkeyed (a)");
    RecordingSink idx = ok("sp_Get1IndexQX keyed");
    ASSERT_EQ(idx.results.size(), 1u);
    EXPECT_EQ(showRows(idx.results[0]), "a, b;");
    EXPECT_EQ(idx.returnStatuses, std::vector<std::int32_t>{0});
    EXPECT_EQ(rows("sp_Get1IndexQX unkeyed"), "") << "no unique index gives no row";

    RecordingSink type = ok("sp_GetTypeQX keyed,c");
    ASSERT_EQ(type.results.size(), 1u);
    EXPECT_EQ(static_cast<int>(type.results[0].columns[0].type), static_cast<int>(SybType::Int2));
    EXPECT_EQ(showRows(type.results[0]), "110;");
    EXPECT_EQ(rows("sp_GetTypeQX keyed,a"), "56;");
    EXPECT_EQ(rows("sp_GetTypeQX keyed,nosuch"), "");
}

TEST_F(EngineTest, PrimaryKeyConstraintIsAUniqueIndex)
{
    ok("create table pk (id int not null, name varchar(5), primary key (id))");
    EXPECT_EQ(rows("sp_Get1IndexQX pk"), "id;");
    EXPECT_EQ(run("insert pk values (1, 'a') insert pk values (1, 'b')").errors(), std::vector<std::int32_t>{2601});
}

TEST_F(EngineTest, DatabasesAreSeparateFilesListedInSysdatabases)
{
    ok("create database sales");
    EXPECT_EQ(rows("select name from sysdatabases order by name"), "master;sales;tempdb;");
    RecordingSink use = ok("use sales");
    ASSERT_EQ(use.dbChanges.size(), 1u);
    EXPECT_EQ(use.dbChanges[0].first, "sales");
    EXPECT_EQ(use.dbChanges[0].second, "master");
    ASSERT_EQ(use.messages.size(), 1u);
    EXPECT_EQ(use.messages[0].number, 5701);
    EXPECT_EQ(session_->database(), "sales");
    EXPECT_EQ(rows("select db_name()"), "sales;");
    RecordingSink again = ok("use sales");
    ASSERT_EQ(again.messages.size(), 1u) << "the current database is answered like any other";
    EXPECT_EQ(again.messages[0].number, 5701);
    EXPECT_EQ(again.orderText(), "UMD");
    ok("create table orders (id int) insert orders values (7)");
    EXPECT_EQ(rows("select name from sysdatabases where name = 'sales'"), "sales;") << "sysdatabases is read from master";

    auto other = server_->openSession("sa", "t", "h");
    EXPECT_EQ(run("select * from orders", other.get()).errors(), std::vector<std::int32_t>{208}) << "other db, other tables";
    EXPECT_EQ(rows("use sales select id from orders", other.get()), "7;");
    EXPECT_EQ(run("create database sales").errors(), std::vector<std::int32_t>{1801});
}

TEST_F(EngineTest, LoginsAreCheckedAgainstSaltedHashes)
{
    EXPECT_TRUE(server_->authenticate("sa", "secret"));
    EXPECT_FALSE(server_->authenticate("sa", "Secret"));
    EXPECT_FALSE(server_->authenticate("nobody", "secret"));
    RecordingSink s = ok("select password from syslogins where name = 'sa'");
    ASSERT_EQ(s.results.size(), 1u);
    const std::string stored = s.results[0].rows.at(0).at(0).bytes;
    EXPECT_EQ(stored.find("secret"), std::string::npos) << "no clear-text password";
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << "an Argon2id hash: " << stored;
}

// A data folder from before keeps its logins: their salted SHA-256 hashes are
// accepted once and replaced by Argon2id hashes at that login.
TEST_F(EngineTest, OlderPasswordHashesAreAcceptedAndReplacedAtTheNextLogin)
{
    const std::string salt(16, 'S');
    std::string state = salt + "pw";
    for (int i = 0; i < 4096; ++i) {
        const engine::Sha256Digest d = engine::sha256(state);
        state.assign(reinterpret_cast<const char*>(d.data()), d.size()) += salt;
    }
    const std::string legacy = salt + state.substr(0, 32);
    sqlite3* master = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ + "/master.db").c_str(), &master), SQLITE_OK);
    sqlite3_stmt* ins = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(master, "INSERT INTO syslogins VALUES (9, 0, '2020-01-01', 'master', 'old', ?1, 'us_english')", -1,
                                 &ins, nullptr), SQLITE_OK);
    sqlite3_bind_blob(ins, 1, legacy.data(), static_cast<int>(legacy.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(ins), SQLITE_DONE);
    sqlite3_finalize(ins);
    sqlite3_close(master);

    const auto storedHash = [&] { return ok("select password from syslogins where name = 'old'").results.at(0).rows.at(0).at(0).bytes; };
    EXPECT_FALSE(server_->authenticate("old", "PW"));
    EXPECT_EQ(storedHash(), legacy) << "a wrong password changes nothing";
    EXPECT_TRUE(server_->authenticate("old", "pw"));
    EXPECT_EQ(storedHash().rfind("$argon2id$", 0), 0u) << "rehashed at the successful login";
    EXPECT_TRUE(server_->authenticate("old", "pw"));
    EXPECT_FALSE(server_->authenticate("old", "PW"));
}

TEST_F(EngineTest, SpHelpAndSpWhoDescribeObjectsAndSessions)
{
    ok("create table helped (a int, b varchar(7) null)");
    RecordingSink help = ok("sp_help helped");
    ASSERT_EQ(help.results.size(), 2u);
    EXPECT_EQ(showRows(help.results[0]), "helped|dbo|user table;");
    EXPECT_EQ(showRows(help.results[1]), "a|int|4|0;b|varchar|7|1;");
    auto other = server_->openSession("sa", "t", "otherhost");
    RecordingSink who = ok("sp_who");
    ASSERT_EQ(who.results.size(), 1u);
    EXPECT_EQ(who.results[0].rows.size(), 2u);
}

}  // namespace
}  // namespace tdslite::test

namespace tdslite::test {
namespace {

TEST_F(EngineTest, DropTableAndViewRemoveTheObjectAndItsCatalogRows)
{
    ok("create table gone (id int) create view gone_view as select id from gone");
    ok("drop view gone_view");
    ok("drop table gone");
    EXPECT_EQ(rows("select count(*) from sysobjects where name = 'gone' or name = 'gone_view'"), "0;")
        << "both objects leave sysobjects";
    ok("create table gone (id int, name varchar(5))");
    EXPECT_EQ(rows("select count(*) from syscolumns where id = object_id('gone')"), "2;")
        << "a table of the same name can be created again";
}

}  // namespace
}  // namespace tdslite::test
