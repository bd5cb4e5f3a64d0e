// The statement texts of structure transfer, word for word: the create
// statement (blanks as "_", subtable fields skipped), the index statements,
// the look-ups with their names as quoted literals, the drop, and import's
// queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/link/StructureStatements.h"

namespace kivo {
namespace {

using abi::FieldType;

HostFieldShape Field(std::string name, FieldType type, std::int32_t alphaLength = 0, bool mandatory = false,
                     bool indexed = false, bool unique = false) {
    return {std::move(name), type, alphaLength, mandatory, indexed, unique};
}

TEST(StructureStatements, CreateTableJoinsColumnsInFieldOrder) {
    const std::vector<HostFieldShape> fields = {
        Field("Last Name", FieldType::Alpha, 20, true),
        Field("Children", FieldType::Subtable),
        Field("Salary", FieldType::Real),
        Field("Active", FieldType::Boolean, 0, true),
    };
    EXPECT_EQ(CreateTableStatement(ServerObjectName("Staff List"), fields),
              "create table Staff_List(Last_Name varchar(20),Salary float null,Active bit not null)");
}

TEST(StructureStatements, CreateTableStartsItsListAtTheFirstColumnEvenAfterASubtable) {
    EXPECT_EQ(CreateTableStatement("T", {Field("Sub", FieldType::Subtable), Field("Id", FieldType::LongInteger)}),
              "create table T(Id int null)");
}

TEST(StructureStatements, IndexStatementsNameTheIndexAfterTheField) {
    EXPECT_EQ(CreateIndexStatement("Staff_List", Field("Last Name", FieldType::Alpha, 20, false, true, false)),
              "create index Last_Name_ind on Staff_List (Last_Name)");
    EXPECT_EQ(CreateIndexStatement("Staff_List", Field("Id", FieldType::LongInteger, 0, true, true, true)),
              "create unique index Id_ind on Staff_List (Id)");
}

TEST(StructureStatements, LookUpsQuoteTheNameAsALiteral) {
    EXPECT_EQ(ObjectTypeQuery("Staff_List"), "select type from sysobjects where name = 'Staff_List'");
    EXPECT_EQ(ObjectTypeQuery("O'Brien\"x"), "select type from sysobjects where name = 'O''Brien\"x'")
        << "a quote in the name must not end the literal";
    EXPECT_EQ(ImportTableIdQuery("it's"),
              "select id from sysobjects where name = 'it''s' and (type = \"U\" or type =\"V\")");
}

TEST(StructureStatements, DropAndImportColumnQueries) {
    EXPECT_EQ(DropTableStatement("Staff_List"), "drop table Staff_List");
    EXPECT_EQ(ImportColumnsQuery(1234567), "select name, type, status, length from syscolumns where id=1234567");
    EXPECT_EQ(ImportColumnsQuery(-5), "select name, type, status, length from syscolumns where id=-5");
}

TEST(StructureStatements, ServerNamesReplaceEveryBlank) {
    EXPECT_EQ(ServerObjectName(" a  b "), "_a__b_");
    EXPECT_EQ(ServerObjectName("plain"), "plain");
}

}  // namespace
}  // namespace kivo
