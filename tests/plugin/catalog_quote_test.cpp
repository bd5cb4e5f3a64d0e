// Quoting for the statements the plug-in builds: values as literals with
// doubled quotes, bare names only when they cannot change a statement, and
// the catalog look-ups that embed a name.
#include <gtest/gtest.h>

#include <string>

#include "host_fake_host.h"
#include "plugin/core/SqlQuote.h"
#include "plugin/dblib/Catalog.h"

namespace kivo {
namespace {

// Checks the text functions that keep names and values from altering the SQL around them, by
// comparing their output with expected strings; no connection is involved. Values go through
// SqlStringLiteral, which takes any of the listed texts, while a name that stands bare must pass
// IsSafeSqlName. CheckSqlName makes the same kind of decision but also raises an alert, so its
// test needs the host fixture.
TEST(SqlQuote, LiteralsDoubleEveryQuote) {
    const struct {
        std::string value, literal;
    } cases[] = {
        {"", "''"},
        {"plain", "'plain'"},
        {"O'Brien", "'O''Brien'"},
        {"'", "''''"},
        {"a''b", "'a''''b'"},
        {"x' or 1=1 --", "'x'' or 1=1 --'"},
        {"say \"hi\"", "'say \"hi\"'"},
        {"two words", "'two words'"},
    };
    // A lone quote becomes four characters: the doubled quote between two delimiters. Double
    // quotes pass through unchanged.
    for (const auto& c : cases) EXPECT_EQ(SqlStringLiteral(c.value), c.literal) << "value [" << c.value << "]";
}

TEST(SqlQuote, OnlyNamesThatCannotChangeAStatementStandBare) {
    // Besides letters, a name may start with an underscore, # or @, and a byte above ASCII is
    // accepted too.
    for (const char* name : {"Staff", "Staff_List", "a1", "_x", "#temp", "@v", "x$y", "Caf\x8E"})
        EXPECT_TRUE(IsSafeSqlName(name)) << "[" << name << "] is a plain name";
    // A digit is refused only in first place: "a1" passes above, "1abc" does not. The dot is
    // refused as well, so a qualified name such as "a.b" does not count as one bare name.
    for (const char* name : {"", "1abc", "two words", "O'Brien", "a\"b", "a;drop table x", "a(b)", "a,b", "a-b",
                             "a/b", "a.b", "a[b]", "a\tb", "a=b", "a*b"})
        EXPECT_FALSE(IsSafeSqlName(name)) << "[" << name << "] must be refused";
}

class SqlQuoteMessage : public testhost::HostBridgeTest {};

TEST_F(SqlQuoteMessage, ARefusedNameIsReported) {
    EXPECT_TRUE(CheckSqlName(context, "Staff"));
    // This has to be checked before the refused name below, which adds an alert to the same
    // record.
    EXPECT_TRUE(tb::RecordedAlerts().empty()) << "a plain name reports nothing";
    EXPECT_FALSE(CheckSqlName(context, "Staff'); drop table x --"));
    EXPECT_TRUE(testhost::AlertShown(kMsgUnsafeSqlName)) << "the refusal must be reported as a plug-in message";
}

TEST(CatalogQueries, TheTableLookUpQuotesItsName) {
    EXPECT_EQ(TableIdQuery("Staff"), "select id from sysobjects where name = 'Staff' and (type = 'U' or type = 'V')");
    EXPECT_EQ(TableIdQuery("O'Brien"),
              "select id from sysobjects where name = 'O''Brien' and (type = 'U' or type = 'V')");
    // The id is a number, so it goes into the statement without quotes.
    EXPECT_EQ(ColumnListQuery(42),
              "select c.name,t.name from syscolumns c,systypes t where c.usertype=t.usertype and id=42");
}

}  // namespace
}  // namespace kivo
