// The catalog procedures that JDBC, ODBC and Client-Library programs call:
// their result columns in order, and what they say of a small schema.
#include "RecordingSink.h"

namespace tdslite::test {
namespace {

class CatalogProcedureTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ok("create table parts (id int not null, name varchar(20) null, price money not null, primary key (id))");
        ok("create index by_name on parts (name)");
        ok("create view cheap as select id from parts where price < $1");
        ok("create procedure price_of @id int, @price money output as select @price = price from parts where id = @id");
    }
    static std::string names(const ResultSet& r)
    {
        std::string s;
        for (const Column& c : r.columns) s += (s.empty() ? "" : ",") + c.name;
        return s;
    }
    // The one result set of a call that must succeed.
    ResultSet result(std::string_view sql)
    {
        RecordingSink s = ok(sql);
        EXPECT_EQ(s.results.size(), 1u) << sql;
        return s.results.empty() ? ResultSet{} : s.results.front();
    }
};

struct ShapeCase {
    const char* call;
    const char* columns;
};

const ShapeCase kShapes[] = {
    {"sp_tables", "table_qualifier,table_owner,table_name,table_type,remarks"},
    {"sp_columns parts",
     "table_qualifier,table_owner,table_name,column_name,data_type,type_name,precision,length,scale,radix,nullable,remarks,"
     "column_def,sql_data_type,sql_datetime_sub,char_octet_length,ordinal_position,is_nullable"},
    {"sp_pkeys parts", "table_qualifier,table_owner,table_name,column_name,key_seq,pk_name"},
    {"sp_statistics parts",
     "table_qualifier,table_owner,table_name,non_unique,index_qualifier,index_name,type,seq_in_index,column_name,collation,"
     "cardinality,pages"},
    {"sp_datatype_info",
     "type_name,data_type,precision,literal_prefix,literal_suffix,create_params,nullable,case_sensitive,searchable,"
     "unsigned_attribute,money,auto_increment,local_type_name,minimum_scale,maximum_scale,sql_data_type,sql_datetime_sub,"
     "num_prec_radix,interval_precision"},
    {"sp_stored_procedures",
     "procedure_qualifier,procedure_owner,procedure_name,num_input_params,num_output_params,num_result_sets,remarks,"
     "procedure_type"},
    {"sp_sproc_columns price_of",
     "procedure_qualifier,procedure_owner,procedure_name,column_name,column_type,data_type,type_name,precision,length,scale,"
     "radix,nullable,remarks,column_def,sql_data_type,sql_datetime_sub,char_octet_length,ordinal_position,is_nullable"},
    {"sp_helpindex parts", "index_name,index_keys,index_description"},
};

TEST_F(CatalogProcedureTest, ResultColumnsAreSybasesInSybasesOrder)
{
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(names(result(c.call)), c.columns);
    }
}

struct ContentCase {
    const char* call;
    const char* rows;
};

const ContentCase kContents[] = {
    {"sp_tables 'pa%'", "master|dbo|parts|TABLE|NULL;"},
    {"sp_tables @table_name = '%', @table_type = \"'VIEW'\"", "master|dbo|cheap|VIEW|NULL;"},
    {"sp_tables parts, null, nosuchdb", ""},
    {"sp_columns parts, @column_name = 'name'",
     "master|dbo|parts|name|12|varchar|20|20|NULL|NULL|1|NULL|NULL|12|NULL|20|2|YES;"},
    {"sp_columns parts, @column_name = 'price'",
     "master|dbo|parts|price|3|money|19|21|4|10|0|NULL|NULL|3|NULL|NULL|3|NO;"},
    {"sp_pkeys parts", "master|dbo|parts|id|1|" },
    {"sp_statistics parts, @is_unique = 'Y'", "master|dbo|parts|0|parts|"},
    {"sp_datatype_info 4", "int|4|10|NULL|NULL|NULL|1|0|2|0|0|0|int|0|0|4|NULL|10|NULL;"},
    {"sp_stored_procedures 'price%'", "master|dbo|price_of|2|1|-1|NULL|2;"},
    {"sp_sproc_columns price_of, @column_name = '@price'",
     "master|dbo|price_of|@price|2|3|money|19|21|4|10|1|NULL|NULL|3|NULL|NULL|2|YES;"},
};

TEST_F(CatalogProcedureTest, RowsDescribeTheSchema)
{
    for (const ContentCase& c : kContents) {
        SCOPED_TRACE(c.call);
        const std::string got = showRows(result(c.call));
        EXPECT_EQ(got.substr(0, std::string(c.rows).size()), c.rows) << got;
    }
}

TEST_F(CatalogProcedureTest, HelpindexDescribesEachIndexAndRefusesAMissingTable)
{
    const std::string got = showRows(result("sp_helpindex parts"));
    EXPECT_NE(got.find("|id|"), std::string::npos) << got;
    EXPECT_NE(got.find("by_name|name|nonclustered;"), std::string::npos) << got;
    EXPECT_EQ(run("sp_helpindex nosuch").errors(), std::vector<std::int32_t>{208});
}

}  // namespace
}  // namespace tdslite::test
