/*
 * These tests check MenuBar1 against a table of its three menus and their items, in order. Each
 * entry is checked for its name, kind, text, Qt shortcut and auto-enable. The second test covers
 * the shared instance: Instance returns the same bar until Release, and the free accessor
 * functions hand back the very items that bar's Find returns by name.
 */
#include "core/MenuBar1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = ui::MenuItem::Kind;

// One row per menu or item. An empty qtShortcut means no shortcut, and the text "-" marks a
// separator item.
struct Expected {
    const char* name;
    Kind kind;
    const char* text;
    const char* qtShortcut;
};

TEST(MenuBar1, MenusAndItemsInOrderWithTextsShortcutsAndKinds)
{
    // Each pair holds a top-level menu and its items in order. Separators are named UntitledMenuN,
    // with numbers that do not follow their position. The Preferences and About items sit in Edit
    // and Help but carry their own kinds, Prefs and About.
    const std::vector<std::pair<Expected, std::vector<Expected>>> menus = {
        {{"FileMenu", Kind::Normal, "&File", ""},
         {
             {"FileSplitClip", Kind::Normal, "Split Clip", "Ctrl+Shift+S"},
             {"FileFuseClips", Kind::Normal, "Fuse Clips", "Ctrl+Shift+F"},
             {"UntitledMenu2", Kind::Normal, "-", ""},
             {"FileClose", Kind::Normal, "Close", "Ctrl+W"},
             {"UntitledMenu1", Kind::Normal, "-", ""},
             {"FileQuit", Kind::Quit, "Quit", "Ctrl+Q"},
         }},
        {{"EditMenu", Kind::Normal, "&Edit", ""},
         {
             {"EditSelectAll", Kind::Normal, "Select All", "Ctrl+A"},
             {"UntitledMenu0", Kind::Normal, "-", ""},
             {"EditCut", Kind::Normal, "Cut", "Ctrl+X"},
             {"EditCopy", Kind::Normal, "Copy", "Ctrl+C"},
             {"EditPaste", Kind::Normal, "Paste", "Ctrl+V"},
             {"EditClear", Kind::Normal, "Clear", ""},
             {"AppleCorvantelPreferences", Kind::Prefs, "Corvantel Preferences...", ""},
         }},
        {{"HelpMenu", Kind::Normal, "Help", ""},
         {
             {"HelpCorvantelDocumentation", Kind::Normal, "Corvantel Documentation", ""},
             {"HelpVisitwebsite", Kind::Normal, "Corvantel Website", ""},
             {"HelpReportabug", Kind::Normal, "Contact Support...", ""},
             {"AppleAbout", Kind::About, "About Corvantel...", ""},
             {"HelpCheckforupdate", Kind::Normal, "Check For Update...", ""},
         }},
    };

    // The bar is built directly rather than through Instance, so this test leaves the shared bar
    // alone.
    const MenuBar1 bar;
    auto check = [](const ui::MenuItem& item, const Expected& e) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(item.Name(), e.name);
        EXPECT_EQ(item.ItemKind(), e.kind);
        EXPECT_EQ(item.Text(), e.text);
        EXPECT_EQ(item.QtShortcut(), e.qtShortcut);
        EXPECT_TRUE(item.AutoEnable());
    };
    // The counts are asserted first, so the index loops stay inside both the table and the bar.
    ASSERT_EQ(bar.Count(), menus.size());
    for (size_t m = 0; m < menus.size(); ++m) {
        const ui::MenuItem& menu = bar.Item(m);
        check(menu, menus[m].first);
        ASSERT_EQ(menu.Count(), menus[m].second.size()) << menus[m].first.name;
        for (size_t i = 0; i < menu.Count(); ++i)
            check(menu.Item(i), menus[m].second[i]);
    }
}

TEST(MenuBar1, OneSharedInstanceAndItemAccessorsFindItsItems)
{
    const auto bar = MenuBar1::Instance();
    EXPECT_EQ(MenuBar1::Instance(), bar);
    // Each accessor takes no arguments and returns an item by reference. The identity check below
    // shows it looks into the shared instance.
    const std::pair<ui::MenuItem& (*)(), const char*> accessors[] = {
        {&HelpCheckforupdate, "HelpCheckforupdate"}, {&AppleAbout, "AppleAbout"},
        {&HelpReportabug, "HelpReportabug"},         {&HelpVisitwebsite, "HelpVisitwebsite"},
        {&EditSelectAll, "EditSelectAll"},
    };
    for (const auto& [accessor, name] : accessors) {
        ui::MenuItem& item = accessor();
        EXPECT_EQ(item.Name(), name);
        EXPECT_EQ(&item, bar->Find(name));
    }
    // After Release the next Instance builds a different bar. The second Release lets go of that
    // one too, so later tests start without a shared bar.
    MenuBar1::Release();
    EXPECT_NE(MenuBar1::Instance(), bar);
    MenuBar1::Release();
}

} // namespace
