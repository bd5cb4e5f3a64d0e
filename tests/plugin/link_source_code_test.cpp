// The source code the link dialog copies: the statements in order, names as
// string literals, and a clause cut into pieces whose quotes, backslashes
// and line breaks are written as character codes.
#include <gtest/gtest.h>

#include <string>

#include "plugin/link/LinkSourceCode.h"

namespace kivo {
namespace {

LinkSourceWords LuaWords() {
    LinkSourceWords w;
    w.newLink = "vLink = SybNewLink(vConnection, ";
    w.linkTest = "vLink ~= 0 then";
    w.bind = "  SybLinkBind(vLink, ";
    w.whereFirst = "  SybLinkWhere(vLink, ";
    w.whereNext = "    .. ";
    w.whereEnd = "    , \"\")";
    w.key = "  SybLinkKey(vLink, ";
    w.charCode = "string.char(";
    w.trueWord = "true";
    w.falseWord = "false";
    w.ifWord = "if ";
    w.endIfWord = "end";
    return w;
}

TEST(LinkSourceCode, StatementsInOrder) {
    LinkSource link;
    link.database = "querydb";
    link.table = "items";
    link.updatable = true;
    link.bindings = {{"id", "[Items]id"}, {"name", "[Items]name"}};
    link.keyColumn = "id";
    link.keyTarget = "vKey";
    link.hasClause = true;
    link.clause = " name = 'x'";
    EXPECT_EQ(BuildLinkSourceCode(link, LuaWords()),
              "vLink = SybNewLink(vConnection, \"querydb\", \"items\", true, false, 0)\r"
              "if vLink ~= 0 then\r"
              "  SybLinkBind(vLink, \"id\", \"[Items]id\")\r"
              "  SybLinkBind(vLink, \"name\", \"[Items]name\")\r"
              "  SybLinkKey(vLink, \"id\", \"vKey\")\r"
              "  SybLinkWhere(vLink, \" name = 'x'\"\r"
              "    , \"\")\r"
              "end");
}

TEST(LinkSourceCode, ClauseQuotesAndBreaksBecomeCodes) {
    LinkSource link;
    link.database = "d";
    link.table = "t";
    link.hasClause = true;
    link.clause = "a = \"q\"\rand b\\c";
    const std::string text = BuildLinkSourceCode(link, LuaWords());
    EXPECT_NE(text.find("  SybLinkWhere(vLink, \"a = \" .. string.char(34) .. \"q\" .. string.char(34) .. "
                        "string.char(13) .. \"and b\" .. string.char(92) .. \"c\"\r"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("SybLinkKey"), std::string::npos) << "no key condition without both parts";
}

TEST(LinkSourceCode, LongClausesArePiecesOf79Characters) {
    LinkSource link;
    link.database = "d";
    link.table = "t";
    link.hasClause = true;
    link.clause = std::string(100, 'x');
    const std::string text = BuildLinkSourceCode(link, LuaWords());
    EXPECT_NE(text.find("  SybLinkWhere(vLink, \"" + std::string(79, 'x') + "\"\r    .. \"" + std::string(21, 'x') +
                        "\"\r    , \"\")\r"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace kivo
