// The type maps of structure transfer: every host field type's column
// definition (with and without the mandatory attribute), and the host field
// type of every server type code, each as one table of cases.
#include <gtest/gtest.h>

#include <string>

#include "plugin/link/StructureStatements.h"
#include "plugin/link/StructureTypes.h"

namespace kivo {
namespace {

using abi::FieldType;

struct ExportCase {
    FieldType type;
    bool mandatory;
    std::string column;  // the column as the create statement writes it
};

// The column definition of field "F" (alpha length 20) in a one-column table.
std::string ColumnOf(FieldType type, bool mandatory) {
    HostFieldShape field{"F", type, 20, mandatory, false, false};
    const std::string statement = CreateTableStatement("T", {field});
    const std::string prefix = "create table T(";
    if (statement.rfind(prefix, 0) != 0 || statement.back() != ')') return "unexpected: " + statement;
    return statement.substr(prefix.size(), statement.size() - prefix.size() - 1);
}

TEST(StructureTypes, HostFieldTypesBecomeColumnTypes) {
    const ExportCase cases[] = {
        {FieldType::Alpha, true, "F varchar(20)"},
        {FieldType::Alpha, false, "F varchar(20) null"},
        {FieldType::Real, true, "F float"},
        {FieldType::Real, false, "F float null"},
        {FieldType::Text, true, "F text null"},
        {FieldType::Text, false, "F text null"},
        {FieldType::Picture, true, "F image null"},
        {FieldType::Picture, false, "F image null"},
        {FieldType::Date, true, "F datetime"},
        {FieldType::Date, false, "F datetime null"},
        {FieldType::Time, true, "F datetime"},
        {FieldType::Time, false, "F datetime null"},
        {FieldType::Boolean, true, "F bit not null"},
        {FieldType::Boolean, false, "F bit not null"},
        {FieldType::Integer, true, "F smallint"},
        {FieldType::Integer, false, "F smallint null"},
        {FieldType::LongInteger, true, "F int"},
        {FieldType::LongInteger, false, "F int null"},
        {FieldType::Blob, true, "F image"},
        {FieldType::Blob, false, "F image null"},
    };
    for (const ExportCase& c : cases)
        EXPECT_EQ(ColumnOf(c.type, c.mandatory), c.column)
            << "host type " << static_cast<int>(c.type) << (c.mandatory ? ", mandatory" : ", optional");
}

TEST(StructureTypes, TypesWithoutAColumnAreLeftOut) {
    for (const int code : {7, 5, 10, 12}) {
        const HostFieldShape field{"F", static_cast<FieldType>(code), 0, false, false, false};
        EXPECT_FALSE(HasServerColumn(field)) << "host type " << code << " must not become a column";
        EXPECT_FALSE(ServerColumnTypeFor(field.type).has_value());
    }
}

TEST(StructureTypes, ServerTypeCodesBecomeHostFieldTypes) {
    const struct {
        int code;
        FieldType type;
        int length = 2;
    } cases[] = {
        {34, FieldType::Picture},  {35, FieldType::Text},     {175, FieldType::Text},
        {38, FieldType::Integer, 1}, {38, FieldType::Integer, 2}, {38, FieldType::LongInteger, 4},
        {38, FieldType::Real, 8},    {48, FieldType::Integer},  {52, FieldType::Integer},
        {50, FieldType::Boolean},  {56, FieldType::LongInteger},
        {58, FieldType::Date},     {61, FieldType::Date},     {111, FieldType::Date},
        {59, FieldType::Real},     {60, FieldType::Real},     {62, FieldType::Real},
        {106, FieldType::Real},    {108, FieldType::Real},    {109, FieldType::Real},
        {110, FieldType::Real},    {122, FieldType::Real},
        // everything else is alpha: below 34, from 176 up, and the gaps
        {0, FieldType::Alpha},     {33, FieldType::Alpha},    {39, FieldType::Alpha},
        {47, FieldType::Alpha},    {55, FieldType::Alpha},    {57, FieldType::Alpha},
        {174, FieldType::Alpha},   {176, FieldType::Alpha},   {255, FieldType::Alpha},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostFieldTypeFor(static_cast<std::uint8_t>(c.code), c.length), c.type)
            << "server type code " << c.code << " of length " << c.length;
}

}  // namespace
}  // namespace kivo
