// The resource compiler's user-interface blocks: every kind compiled and
// decoded back, and the errors of each kind's lines.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ResourceCompiler.h"
#include "ui/TemplateFormat.h"

namespace {

const std::string kSource = R"(# every kind
DIALOG 13256 "Login"
  title "Log in"
  kind movable
  bounds 10 20 300 200   # a comment
  item 1 button 200 160 80 20 "OK"
  item 2 popup 10 10 200 20 menu=13263 value=1
  item 3 edit 10 40 200 20 disabled
  item 4 scrollbar 280 0 16 100 min=0 max=10 value=3
  item 5 picture 0 0 18 16 id=11515
  item 6 static 0 0 80 16 "Caf)" "\xC3\xA9" R"( \"quoted\""
END
DIALOG 13356 "Variant"
  bounds 0 0 10 10
  items 13256
END
ALERT 13257 "Message"
  bounds 0 0 300 100
  stages 0x1234
  item 1 button 200 70 80 20 "OK"
  item 2 static 10 10 280 50 "^0"
END
WINDOW 13256 "Debug"
  title "Debug"
  kind zoom
  bounds 40 60 500 300
  closebox
END
MENU 13257 "File"
  title "File"
  item "Start logging" key=L
  item "Stop logging" disabled
  separator
  item "Arguments" checked
END
MENUBAR 13256 "Bar"
  menus 13256 13257 13258
END
VERSION 13256 "Version"
  number 1.2.3
  short "1.2.3"
  long "KivoPack 1.2.3"
END
PICTURE 11515 "Icon"
  size 2 2
  depth 32
  colour m FF00FF
  colour w FFFFFF
  row "mw"
  row "wm"
END
)";

std::map<std::pair<tb::ResType, std::int16_t>, std::string> Compile(const std::string& source, std::string* error = nullptr) {
    tb::rescomp::ResourceCompiler compiler;
    std::map<std::pair<tb::ResType, std::int16_t>, std::string> out;
    if (!compiler.AddSource("ui.r", source)) {
        if (error != nullptr) *error = compiler.error();
        return out;
    }
    for (const auto& e : compiler.entries()) out[{e.type, e.id}] = e.data;
    return out;
}

TEST(UiRescompTest, EveryKindReadsBack) {
    std::string error;
    auto r = Compile(kSource, &error);
    ASSERT_TRUE(error.empty()) << error;
    namespace d = tb::detail;

    auto dialog = d::DecodeDialog(r[{d::kDialogType, 13256}]);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "Log in");
    EXPECT_EQ(dialog->procID, tb::movableDBoxProc);
    EXPECT_EQ(dialog->bounds, (tb::Rect{20, 10, 220, 310}));
    EXPECT_EQ(dialog->itemsId, 13256);
    auto items = d::DecodeItems(r[{d::kItemListType, 13256}]);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 6u);
    EXPECT_EQ((*items)[0].text, "OK");
    EXPECT_EQ((*items)[1].procID, tb::popupMenuProc);
    EXPECT_EQ((*items)[1].min, 13263);
    EXPECT_EQ((*items)[1].value, 1);
    EXPECT_EQ((*items)[2].kind, tb::editText | tb::itemDisable);
    EXPECT_EQ((*items)[3].procID, tb::scrollBarProc);
    EXPECT_EQ((*items)[3].max, 10);
    EXPECT_EQ((*items)[4].resourceId, 11515);
    EXPECT_EQ((*items)[5].text, "Caf\x8E \"quoted\"") << "Mac OS Roman e-acute";

    auto variant = d::DecodeDialog(r[{d::kDialogType, 13356}]);
    ASSERT_TRUE(variant);
    EXPECT_EQ(variant->itemsId, 13256) << "a dialog may share another's items";
    EXPECT_EQ(r.count({d::kItemListType, 13356}), 0u);

    auto alert = d::DecodeAlert(r[{d::kAlertType, 13257}]);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->stages, 0x1234);
    EXPECT_EQ(alert->itemsId, 13257);

    auto window = d::DecodeWindow(r[{d::kWindowType, 13256}]);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->procID, tb::zoomDocProc);
    EXPECT_TRUE(window->goAway);
    EXPECT_FALSE(window->visible);

    auto menu = d::DecodeMenu(r[{d::kMenuType, 13257}]);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items.size(), 4u);
    EXPECT_EQ(menu->items[0].key, 'L');
    EXPECT_FALSE(menu->items[1].enabled);
    EXPECT_EQ(menu->items[2].text, "-");
    EXPECT_EQ(menu->items[3].mark, tb::checkMark);

    EXPECT_EQ(d::DecodeMenuBar(r[{d::kMenuBarType, 13256}]), (std::vector<std::int16_t>{13256, 13257, 13258}));

    auto version = d::DecodeVersion(r[{d::kVersionType, 13256}]);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->minor, 2);
    EXPECT_EQ(version->longText, "KivoPack 1.2.3");

    auto picture = d::DecodePicture(r[{d::kPictureType, 11515}]);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixels32, (std::vector<std::uint32_t>{0xFF00FF, 0xFFFFFF, 0xFFFFFF, 0xFF00FF}));
}

TEST(UiRescompTest, Errors) {
    struct Case { const char* what; std::string source; int line; const char* message; };
    const Case cases[] = {
        {"gap in items", "DIALOG 1 \"x\"\nbounds 0 0 1 1\nitem 1 button 0 0 1 1\nitem 3 button 0 0 1 1\nEND\n", 4, "item 3 where item 2"},
        {"unknown kind", "DIALOG 1 \"x\"\nbounds 0 0 1 1\nitem 1 knob 0 0 1 1\nEND\n", 3, "unknown item kind"},
        {"popup without menu", "DIALOG 1 \"x\"\nbounds 0 0 1 1\nitem 1 popup 0 0 1 1\nEND\n", 3, "menu=<id>"},
        {"option of another kind", "DIALOG 1 \"x\"\nbounds 0 0 1 1\nitem 1 button 0 0 1 1 id=4\nEND\n", 3, "does not apply"},
        {"no bounds", "DIALOG 1 \"x\"\nitem 1 button 0 0 1 1\nEND\n", 1, "missing \"bounds\""},
        {"no items", "ALERT 1 \"x\"\nbounds 0 0 1 1\nEND\n", 1, "no items"},
        {"unterminated text", "MENU 1 \"x\"\nitem \"abc\nEND\n", 2, "missing closing quote"},
        {"unknown line", "WINDOW 1 \"x\"\nbounds 0 0 1 1\ncolour red\nEND\n", 3, "unknown line"},
        {"row too short", "PICTURE 1 \"x\"\nsize 2 1\ncolour a 000000\nrow \"a\"\nEND\n", 4, "2 characters"},
        {"bad version", "VERSION 1 \"x\"\nnumber 1.2\nEND\n", 2, "MAJOR.MINOR.FIX"},
        {"missing END", "MENU 1 \"x\"\nitem \"a\"\n", 1, "missing END"},
        {"duplicate items list", "DIALOG 1 \"x\"\nbounds 0 0 1 1\nitem 1 user 0 0 1 1\nEND\nALERT 1 \"y\"\nbounds 0 0 1 1\nitem 1 user 0 0 1 1\nEND\n", 5, "already defined"},
    };
    for (const Case& c : cases) {
        std::string error;
        Compile(c.source, &error);
        const std::string prefix = "ui.r:" + std::to_string(c.line) + ": ";
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
