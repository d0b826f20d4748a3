/*
 * These tests check the format popup's rows, the row it opens on from the stored "exportFormat"
 * preference, and the preference it writes when its window closes. The fixture points
 * XDG_CONFIG_HOME at a temporary folder. It builds the preference table and fills
 * Globals::ExporterTypes with exactly one extra exporter before any window exists, because the
 * popup reads both when it is created. PopupWindow records the popup's row at every Change, so the
 * tests can see the change raised for the restored row.
 */
#include "core/FormatPopup.h"
#include "core/Globals.h"
#include "core/Preferences.h"

#include "platform/ui/Window.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using testing_support::ScopedEnv;

namespace {

// A window holding one format popup; records the row at each Change.
class PopupWindow : public ui::Window {
public:
    PopupWindow() : ui::Window("PopupWindow")
    {
        // The handler is bound before the popup is added, so the Change raised while the popup
        // restores its row is already caught.
        Bind<void()>("FormatPop_Change", [this] { changes.push_back(Popup().ListIndex()); });
        Add<FormatPopup>(ui::Design("FormatPop", 10, 10, 200, 20));
    }
    FormatPopup& Popup() { return Find<FormatPopup>("FormatPop"); }
    std::vector<int> changes;
};

class FormatPopupTest : public ::testing::Test {
protected:
    // dir_ is declared before env_, so the folder exists before env_ reads its path.
    FormatPopupTest() : env_("XDG_CONFIG_HOME", dir_.path().toUtf8().constData())
    {
        Preferences::MakeTable();
        Globals::ExporterTypes.clear();
        bool given = false;
        // The generator gives one component and then nullopt, which ends the list; that single
        // exporter becomes row 18.
        BuildExporterTypes(Globals::ExporterTypes, [&]() -> std::optional<ExportComponent> {
            if (given)
                return std::nullopt;
            given = true;
            return ExportComponent{"Ogg Theora", "OggS", "xiph"};
        });
    }
    // Windows are closed before the table is reset, because closing a popup's window writes
    // exportFormat.
    ~FormatPopupTest() override
    {
        for (auto& w : ui::Window::OpenWindows())
            w->Close();
        ui::Window::ReleaseClosedWindows();
        Globals::ExporterTypes.clear();
        Preferences::PrefTable.reset();
    }

    QTemporaryDir dir_;
    ScopedEnv env_;
};

TEST_F(FormatPopupTest, RowsFollowTheTableWithASeparatorRow)
{
    auto w = ui::NewWindow<PopupWindow>();
    FormatPopup& popup = w->Popup();
    // There are 17 built-in rows (0 to 16), then the blank separator at 17, then the added
    // exporter at 18, so 19 rows in all.
    ASSERT_EQ(popup.ListCount(), 19);
    EXPECT_EQ(popup.List(0), "QuickTime Movie");
    EXPECT_EQ(popup.List(16), "Windows Media");
    EXPECT_EQ(popup.List(17), "");
    EXPECT_EQ(popup.List(18), "Ogg Theora");
}

TEST_F(FormatPopupTest, OpensOnTheStoredRowOrOnRowZero)
{
    struct Case {
        std::optional<std::string> stored;
        int row;
    };
    // "3.7" opens on row 3, while the separator, an out-of-range row, a negative, a non-number and
    // an overflowing number all fall back to row 0.
    const Case cases[] = {
        {std::nullopt, 0}, {"14", 14}, {"18", 18}, {"3.7", 3},
        {"17", 0},  // the separator
        {"19", 0},  // beyond the table
        {"-1", 0},  {"MPEG-4", 0}, {"99999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(missing)"));
        // Each case starts from a fresh table, because the previous case's Close wrote its own
        // row.
        Preferences::MakeTable();
        if (c.stored)
            Preferences::SavePref("exportFormat", *c.stored);
        auto w = ui::NewWindow<PopupWindow>();
        EXPECT_EQ(w->Popup().ListIndex(), c.row);
        // The window's change handler runs for the restored row.
        EXPECT_EQ(w->changes, std::vector<int>{c.row});
        w->Close();
    }
}

TEST_F(FormatPopupTest, ThePopupClosedLastDecidesTheNextOne)
{
    auto split = ui::NewWindow<PopupWindow>();
    auto fuse = ui::NewWindow<PopupWindow>();
    EXPECT_EQ(split->Popup().Text(), "QuickTime Movie");
    EXPECT_EQ(fuse->Popup().Text(), "QuickTime Movie");

    // Closing stores the closed popup's row. A popup opened afterwards starts on that row, while a
    // popup that is already open keeps its own row.
    split->Popup().SetListIndex(14);
    split->Close();
    EXPECT_EQ(Preferences::LoadPref("exportFormat"), "14");

    auto next = ui::NewWindow<PopupWindow>();
    EXPECT_EQ(next->Popup().Text(), "MPEG-4");
    EXPECT_EQ(fuse->Popup().ListIndex(), 0);

    // Each close overwrites the stored row, so the last window closed wins: fuse writes 0, then
    // next writes 14.
    fuse->Close();
    EXPECT_EQ(Preferences::LoadPref("exportFormat"), "0");
    next->Close();
    EXPECT_EQ(Preferences::LoadPref("exportFormat"), "14");
}

} // namespace
