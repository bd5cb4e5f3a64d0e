// Condition values as SQL literals: the rules of each server type, and
// fitting finished values into a condition without leaving a literal open.
#include <gtest/gtest.h>

#include <string>
#include <vector>


#include "plugin/ui/ConditionValueFormat.h"
#include "plugin/ui/QueryConditions.h"

namespace kivo {
namespace {

constexpr int kInt4 = 56, kIntN = 38, kInt1 = 48, kBit = 50, kInt2 = 52;
constexpr int kMoney = 60, kFloat = 62, kFloatN = 109, kMoneyN = 110, kReal = 59, kSmallMoney = 122;
constexpr int kChar = 47, kVarchar = 39, kDateTime = 61, kUnknown = 0;

TEST(ConditionValueFormat, EachTypeClassTakesItsOwnLiterals) {
    const struct {
        int type;
        std::string typed, literal;  // literal empty: rejected
    } cases[] = {
        {kChar, "O'Brien", "'O''Brien'"},
        {kVarchar, "x' or 1=1 --", "'x'' or 1=1 --'"},
        {kVarchar, "", "''"},
        {kUnknown, "12", "'12'"},  // the type could not be learned: text
        {kDateTime, "2024-02-29", "'2024-02-29'"},
        // Floats and reals: decimal numbers as typed, a sign and an exponent allowed.
        {kFloat, "12.5", "12.5"},
        {kFloat, "0.00001", "0.00001"},
        {kFloat, "-12.34567", "-12.34567"},
        {kFloatN, "1e3", "1e3"},
        {kReal, "-2.5E-3", "-2.5E-3"},
        {kFloat, "1000000000000000", "1000000000000000"},
        {kFloatN, "1.2.3", ""},
        {kFloat, "1e", ""},
        {kFloat, "e5", ""},
        {kFloat, "1e999", ""},
        {kReal, "1e39", ""},
        {kFloat, "--1", ""},
        // Money and small money: "$" literals, the sign after the "$".
        {kMoney, "19.99", "$19.99"},
        {kMoneyN, ".5", "$.5"},
        {kMoney, "-3", "$-3"},
        {kMoney, "1e3", ""},
        {kSmallMoney, "214748.3647", "$214748.3647"},
        {kSmallMoney, "214749", ""},
        {kMoney, "1000000000000000", ""},
        // Whole numbers within each type's range; signed where the type is.
        {kInt4, "-5", "$-5"},
        {kInt4, "100", "$100"},
        {kInt4, "2147483648", ""},
        {kInt4, "-2147483648", "$-2147483648"},
        {kIntN, "1 or 1=1", ""},
        {kIntN, "1.5", ""},
        {kInt1, "300", ""},
        {kInt1, "255", "$255"},
        {kInt1, "-1", ""},
        {kBit, "2", ""},
        {kBit, "1", "$1"},
        {kInt2, "32767", "$32767"},
        {kInt2, "-32768", "$-32768"},
        {kInt2, "32768", ""},
        {kInt2, "65535", ""},
        // An empty number is malformed, whatever the type ("is null" is for nulls).
        {kIntN, "", ""},
        {kMoney, "", ""},
        {kFloat, "", ""},
        {kInt4, "-", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatValueForType(c.type, c.typed), c.literal) << "type " << c.type << " text [" << c.typed << "]";
}

TEST(ConditionValueFormat, FittingKeepsOneClosedLiteral) {
    const std::string longText(200, 'a');
    const std::string quoted = FormatValueForType(kChar, longText);
    const std::string fitted = FitLiteral(quoted, kMaxConditionValueText);
    EXPECT_EQ(fitted.size(), kMaxConditionValueText);
    EXPECT_EQ(fitted, "'" + std::string(149, 'a') + "'");

    // A doubled quote is never split: the literal ends before it.
    const std::string quotes = FormatValueForType(kChar, std::string(148, 'b') + "'x");
    EXPECT_EQ(FitLiteral(quotes, kMaxConditionValueText), "'" + std::string(148, 'b') + "'");

    EXPECT_EQ(FitLiteral("$" + std::string(160, '9'), kMaxConditionValueText), "$" + std::string(150, '9'));
    EXPECT_EQ(FitLiteral("'short'", kMaxConditionValueText), "'short'");
}

TEST(ConditionValueFormat, RangesJoinBothBoundsWithinTheLimit) {
    bool cut = true;
    EXPECT_EQ(JoinRange("$1", "and", "$9", &cut), "$1 and $9");
    EXPECT_FALSE(cut);

    const std::string big = FormatValueForType(kChar, std::string(120, 'z'));
    const std::string joined = JoinRange(big, "and", big, &cut);
    EXPECT_TRUE(cut);
    EXPECT_LE(joined.size(), kMaxConditionValueText);
    const std::size_t glue = joined.find("' and '");
    ASSERT_NE(glue, std::string::npos) << joined;
    EXPECT_EQ(joined.front(), '\'');
    EXPECT_EQ(joined.back(), '\'');
}

TEST(ConditionValueFormat, ListsLeaveOutWhatDoesNotFitWhole) {
    bool cut = true;
    EXPECT_EQ(JoinList({"$1", "$2"}, &cut), "($1,$2)");
    EXPECT_FALSE(cut);

    std::vector<std::string> many;
    for (int i = 0; i < 30; ++i) many.push_back(FormatValueForType(kChar, "value" + std::to_string(i)));
    const std::string list = JoinList(many, &cut);
    EXPECT_TRUE(cut);
    EXPECT_LE(list.size(), kMaxConditionValueText);
    EXPECT_EQ(list.back(), ')');
    EXPECT_EQ(list.substr(0, 10), "('value0',");
}

TEST(ConditionValueFormat, OperatorsFallIntoTheirClasses) {
    for (int op = 1; op <= 8; ++op) EXPECT_EQ(ClassOfOperator(op), ValueClass::Single) << op;
    for (int op : {9, 10, 0, 15}) EXPECT_EQ(ClassOfOperator(op), ValueClass::None) << op;
    for (int op : {11, 12}) EXPECT_EQ(ClassOfOperator(op), ValueClass::List) << op;
    for (int op : {13, 14}) EXPECT_EQ(ClassOfOperator(op), ValueClass::Range) << op;
}

}  // namespace
}  // namespace kivo
