#include "core/Globals.h"
#include "core/Preferences.h"

#include <gtest/gtest.h>


namespace {

struct PreferencesTable {
    PreferencesTable() { Preferences::PrefTable = std::make_unique<ui::Dictionary>(); }
    ~PreferencesTable() { Preferences::PrefTable.reset(); }
};

} // namespace

TEST(Globals, TimeCodes)
{
    PreferencesTable prefs;
    const struct { double seconds, fps; const char* frames; const char* fractions; } cases[] = {
        {0, 29.97, "00:00:00:00", "00:00:00.00"},
        {0.5, 29.97, "00:00:00:14", "00:00:00.50"},
        {12.34, 25, "00:00:12:08", "00:00:12.34"},
        {59.96, 29.97, "00:00:59:28", "00:00:59.96"},
        {61, 23.976, "00:01:01:00", "00:01:01.00"},
        {90.25, 30, "00:01:30:07", "00:01:30.25"},
        {3599.9, 29.97, "00:59:59:26", "00:59:59.90"},
        {3725.5, 25, "01:02:05:12", "01:02:05.50"},
        {7322.04, 29.97, "02:02:02:01", "02:02:02.04"},
        {360000, 25, "100:00:00:00", "100:00:00.00"},
        {59.999, 29, "00:00:59:28", "00:00:60.00"},  // seconds never carry into minutes
        {119.999, 29, "00:01:59:28", "00:01:60.00"},
        {10.5, 0, "00:00:10:00", "00:00:10.50"},      // no frame rate: frame 00
        // A time on a frame shows that frame, also when binary fractions
        // or a millisecond clock put it a hair below the frame's start.
        {1.16, 25, "00:00:01:04", "00:00:01.16"},
        {0.12, 25, "00:00:00:03", "00:00:00.12"},
        {0.1, 29.97, "00:00:00:03", "00:00:00.10"},    // frame 3 of 29.97 stamped 100 ms
        {59.9996, 25, "00:01:00:00", "00:00:60.00"},
        {1.1594, 25, "00:00:01:03", "00:00:01.16"},     // more than half a millisecond before: frame 3
        {1e12, 25, "35791394:07:07:00", "35791394:07:07.00"}, // bounded, never undefined
        // A negative time (a clip whose end lies before its start) is its
        // size behind a minus sign; one too small to show has no sign.
        {-3, 25, "-00:00:03:00", "-00:00:03.00"},
        {-0.5, 29.97, "-00:00:00:14", "-00:00:00.50"},
        {-3725.5, 25, "-01:02:05:12", "-01:02:05.50"},
        {-0.0001, 25, "00:00:00:00", "00:00:00.00"},
    };
    for (const auto& c : cases) {
        Preferences::SavePref("fractions", false);
        EXPECT_EQ(Globals::calcLength(c.seconds, c.fps), c.frames) << c.seconds;
        Preferences::SavePref("fractions", "1");
        EXPECT_EQ(Globals::calcLength(c.seconds, c.fps), c.fractions) << c.seconds;
    }
    Preferences::SavePref("fractions", "true");  // only "1" switches to fractions
    EXPECT_EQ(Globals::calcLength(0.5, 29.97), "00:00:00:14");
}

TEST(Globals, Sizes)
{
    const struct { std::int64_t bytes; const char* text; } cases[] = {
        {0, "0 KB"}, {1023, "0 KB"}, {500000, "488 KB"}, {1048576, "1,024 KB"},
        {1049599, "1,024 KB"}, {1049600, "1 MB"}, {1060000, "1.01 MB"}, {2500000, "2.38 MB"}, {5000000, "4.77 MB"},
        {1500000000, "1,430.51 MB"}, {2147483648LL, "2,048 MB"}, {3221225472LL, "3,072 MB"},
        {5000000000LL, "4,768.37 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Globals::calcSize(c.bytes), c.text) << c.bytes;
}
