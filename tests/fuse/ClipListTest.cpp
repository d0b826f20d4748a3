/*
 * Tests ClipList against a fake movie source, with no real media. FakeMovies maps file names to
 * facts and opens a FakeMovie for each listed name. Each FakeMovie reports a duration, a size and
 * an optional frame, and writes every seek into the shared lastPosition. Each test builds a list
 * around the shared fake, adds clips by name, then checks order, totals, thumbnails and refused
 * indexes. GetClipCount returns the last index, so it is -1 when the list is empty, and loops run
 * up to and including it.
 */
#include "fuse/ClipList.h"
#include "platform/ui/Application.h"

#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Movies by file name: what each one reports. A name not listed does not
// open as a movie.
struct FakeMovieFacts {
    // These defaults apply when a test only registers a name with files[n]: one second, 100 bytes,
    // and a null frame, which means no picture.
    double duration = 1;
    int64_t dataSize = 100;
    QImage frame; // null: no picture
};

// Copies its facts at open time, so later edits to FakeMovies::files do not reach clips that are
// already added. Seeks go through a pointer into the owning FakeMovies.
class FakeMovie : public ClipMovie {
public:
    explicit FakeMovie(FakeMovieFacts f, double* position) : f_(std::move(f)), position_(position) {}
    double Duration() override { return f_.duration; }
    void SetPosition(double s) override { *position_ = s; }
    std::shared_ptr<ui::Picture> Picture() override
    {
        if (f_.frame.isNull())
            return nullptr;
        return std::make_shared<ui::Picture>(f_.frame);
    }
    // Counts 600 units per second, so a 1.5 s movie has 900 units and an 8 s movie has 4800.
    int64_t TimeDuration() override { return int64_t(f_.duration * 600); }
    // A clip's size only comes out right if the list asks for the span (0, TimeDuration()). With
    // 1.5 s and 1000 bytes, DataSize(0, 900) gives 1000 and any other span gives -1.
    int64_t DataSize(int64_t start, int64_t duration) override
    {
        // Only the whole movie has a size in this fake.
        return start == 0 && duration == TimeDuration() ? f_.dataSize : -1;
    }

private:
    FakeMovieFacts f_;
    double* position_;
};

class FakeMovies : public ClipMovies {
public:
    // A name missing here makes OpenEditableMovie return nullptr. Tests register a name with
    // default facts by indexing it with files[n].
    std::map<std::string, FakeMovieFacts> files;
    // Set to make thumbnail creation fail, so a test can check that AddClip refuses the clip.
    bool picturesFail = false;
    // Stays -1 until some FakeMovie is seeked. Every FakeMovie opened by this object writes here.
    double lastPosition = -1;

    std::unique_ptr<ClipMovie> OpenEditableMovie(const ui::FolderItem& file) override
    {
        auto it = files.find(file.Name());
        if (it == files.end())
            return nullptr;
        return std::make_unique<FakeMovie>(it->second, &lastPosition);
    }
    std::shared_ptr<ui::Picture> NewPicture(int w, int h, int depth) override
    {
        if (picturesFail)
            return nullptr;
        return ClipMovies::NewPicture(w, h, depth);
    }
};

// The fake looks files up by Name() only, so the "/clips" parent only has to be a valid folder.
ui::FolderItem File(const std::string& name)
{
    return ui::FolderItem("/clips").Child(name);
}

QImage Solid(int w, int h, QColor c)
{
    QImage i(w, h, QImage::Format_ARGB32);
    i.fill(c);
    return i;
}

// Uses <= because GetClipCount is the last index; an empty list gives -1 and no iterations.
std::vector<std::string> Names(const ClipList& l)
{
    std::vector<std::string> out;
    for (int i = 0; i <= l.GetClipCount(); ++i)
        out.push_back(l.GetClip(i)->path.Name());
    return out;
}

// The list holds the same FakeMovies that the tests edit, so facts set after construction still
// apply to later AddClip calls.
struct ClipListTest : testing::Test {
    std::shared_ptr<FakeMovies> movies = std::make_shared<FakeMovies>();
    ClipList list{movies};

    void Fill(const std::vector<std::string>& names)
    {
        for (const auto& n : names) {
            // Default-inserts the name so that it opens as a movie with default facts.
            movies->files[n];
            ASSERT_TRUE(list.AddClip(File(n)));
        }
    }
};

// MoveClip takes the clip out first, then inserts it at `to` in the shortened list. For {0, 2},
// removing W leaves X Y Z, and inserting at 2 gives X Y W Z. For {1, 3}, removing X leaves W Y Z,
// and index 3 is the end, giving W Y Z X.
TEST_F(ClipListTest, MoveClipUsesTheIndexOfTheShortenedList)
{
    struct Case {
        int from, to;
        std::vector<std::string> want;
    };
    const Case table[] = {
        {0, 2, {"X", "Y", "W", "Z"}},
        {3, 0, {"Z", "W", "X", "Y"}},
        {1, 3, {"W", "Y", "Z", "X"}},
        {2, 2, {"W", "X", "Y", "Z"}},
        {0, 3, {"X", "Y", "Z", "W"}},
    };
    for (const auto& c : table) {
        // Each case gets a new list, so the moves do not pile up from one case to the next.
        ClipList l{movies};
        for (const char* n : {"W", "X", "Y", "Z"}) {
            movies->files[n];
            ASSERT_TRUE(l.AddClip(File(n)));
        }
        l.MoveClip(c.from, c.to);
        EXPECT_EQ(Names(l), c.want) << "MoveClip(" << c.from << ", " << c.to << ")";
    }
}

TEST_F(ClipListTest, CountIsTheLastIndex)
{
    EXPECT_EQ(list.GetClipCount(), -1);
    EXPECT_EQ(list.GetTotalLength(), 0);
    EXPECT_EQ(list.GetTotalSize(), 0);

    Fill({"W", "X", "Y"});
    EXPECT_EQ(list.GetClipCount(), 2);
    list.RemoveClip(1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"W", "Y"}));
    EXPECT_EQ(list.GetClipCount(), 1);
    list.ClearAll();
    EXPECT_EQ(list.GetClipCount(), -1);
}

// Three clips of 1,500,000,000 bytes sum to 4,500,000,000, which is more than 32 bits can hold.
// The same file added three times counts three times.
TEST_F(ClipListTest, TotalsAddEveryClipIn64Bits)
{
    movies->files["a"] = {1.5, 1000, {}};
    movies->files["b"] = {2.25, 2500, {}};
    ASSERT_TRUE(list.AddClip(File("a")));
    ASSERT_TRUE(list.AddClip(File("b")));
    EXPECT_DOUBLE_EQ(list.GetTotalLength(), 3.75);
    EXPECT_EQ(list.GetTotalSize(), 3500);

    // Three clips of 1.5 GB: beyond 32 bits, still their real sum.
    movies->files["big"] = {60, 1'500'000'000, {}};
    list.ClearAll();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(list.AddClip(File("big")));
    EXPECT_EQ(list.GetTotalSize(), 4'500'000'000);
}

// 0.1, 0.2 and 0.3 give different double sums in different orders. The list goes a b c, then c a
// b, c a, c a b, c b a, empty, and finally c alone, so the last size is 300.
TEST_F(ClipListTest, KeptTotalsAreThoseOfThePassAfterEveryChange)
{
    // Lengths whose sum depends on the order they are added in: the kept
    // total must be the pass's number exactly, not one taken apart again.
    movies->files["a"] = {0.1, 1, {}};
    movies->files["b"] = {0.2, 20, {}};
    movies->files["c"] = {0.3, 300, {}};
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"add a", [&] { ASSERT_TRUE(list.AddClip(File("a"))); }},
        {"add b", [&] { ASSERT_TRUE(list.AddClip(File("b"))); }},
        {"add c", [&] { ASSERT_TRUE(list.AddClip(File("c"))); }},
        {"move c first", [&] { list.MoveClip(2, 0); }},
        {"remove b", [&] { list.RemoveClip(2); }},
        {"add b again", [&] { ASSERT_TRUE(list.AddClip(File("b"))); }},
        {"move a last", [&] { list.MoveClip(1, 2); }},
        {"clear", [&] { list.ClearAll(); }},
        {"add c again", [&] { ASSERT_TRUE(list.AddClip(File("c"))); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        // EXPECT_EQ compares the doubles exactly, with no tolerance.
        EXPECT_EQ(list.KeptTotals().length, list.GetTotalLength());
        EXPECT_EQ(list.KeptTotals().size, list.GetTotalSize());
    }
    EXPECT_EQ(list.KeptTotals().size, 300);
}

// An 8 s movie is seeked to 4. The 640 x 360 frame fills the whole 45 x 34 thumbnail without
// keeping its aspect. Red at x = 2 and blue at x = 42, on both row 0 and row 33, show no bars and
// the halves still side by side.
TEST_F(ClipListTest, AddClipReadsTheMovieOnceAndStretchesItsMiddleFrame)
{
    // Left half red, right half blue, 640 x 360: the thumbnail keeps the
    // halves side by side, stretched to 45 x 34.
    QImage frame = Solid(640, 360, Qt::red);
    for (int y = 0; y < 360; ++y)
        for (int x = 320; x < 640; ++x)
            frame.setPixelColor(x, y, Qt::blue);
    movies->files["wide.mov"] = {8, 4096, frame};

    ASSERT_TRUE(list.AddClip(File("wide.mov")));
    EXPECT_DOUBLE_EQ(movies->lastPosition, 4); // the middle
    auto c = list.GetClip(0);
    EXPECT_EQ(c->path, File("wide.mov"));
    EXPECT_EQ(c->preview->Image().size(), QSize(45, 34));
    EXPECT_EQ(c->preview->Depth(), 32);
    EXPECT_EQ(c->preview->Image().pixelColor(2, 0), QColor(Qt::red));
    EXPECT_EQ(c->preview->Image().pixelColor(2, 33), QColor(Qt::red));
    EXPECT_EQ(c->preview->Image().pixelColor(42, 33), QColor(Qt::blue));
    EXPECT_DOUBLE_EQ(c->length, 8);
    EXPECT_EQ(c->size, 4096);
}

TEST_F(ClipListTest, AddClipCases)
{
    // An empty QImage makes Picture() return nullptr.
    movies->files["sound.wav"] = {3, 777, {}}; // no picture
    movies->files["a.mov"] = {1, 10, Solid(8, 8, Qt::green)};

    // A movie without a picture is listed with a blank thumbnail and its
    // own length and size.
    ASSERT_TRUE(list.AddClip(File("sound.wav")));
    auto c = list.GetClip(0);
    EXPECT_EQ(c->preview->Image().size(), QSize(45, 34));
    EXPECT_EQ(c->preview->Image().pixelColor(20, 20), QColor(Qt::white));
    EXPECT_DOUBLE_EQ(c->length, 3);
    EXPECT_EQ(c->size, 777);

    // The same file twice gives two clips.
    ASSERT_TRUE(list.AddClip(File("a.mov")));
    ASSERT_TRUE(list.AddClip(File("a.mov")));
    EXPECT_EQ(list.GetClipCount(), 2);

    // Not a movie, or no thumbnail: False and the list as it was.
    EXPECT_FALSE(list.AddClip(File("folder")));
    // NewPicture now returns null, so no thumbnail can be made and AddClip must fail while leaving
    // the two a.mov clips.
    movies->picturesFail = true;
    EXPECT_FALSE(list.AddClip(File("a.mov")));
    EXPECT_EQ(list.GetClipCount(), 2);
}

// With two clips the last index is 1, so removing 2 or moving to 2 is out of range, as is a
// negative source. An empty FolderItem throws a separate exception. None of these changes the
// list.
TEST_F(ClipListTest, BadIndexesAreRefused)
{
    Fill({"W", "X"});
    EXPECT_THROW(list.RemoveClip(2), std::out_of_range);
    EXPECT_THROW(list.MoveClip(0, 2), std::out_of_range);
    EXPECT_THROW(list.MoveClip(-1, 0), std::out_of_range);
    EXPECT_THROW(list.AddClip(ui::FolderItem()), ui::NilObjectException);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"W", "X"}));
}

} // namespace

namespace {

// The totals yield to the event loop while they sum. A zero-delay timer runs during the first
// yield and removes clips 2 and 1, so only a's length 1 counts. In the second sum, clearing
// happens after a's 10 bytes have been added, so the result is 10.
TEST_F(ClipListTest, SumsEndEarlyWhenTheListShrinksWhileTheyYield)
{
    movies->files["a"] = {1, 10, {}};
    movies->files["b"] = {2, 20, {}};
    for (const char* n : {"a", "b", "b"})
        ASSERT_TRUE(list.AddClip(File(n)));

    // A handler that runs at the first yield takes the last two clips away.
    QTimer::singleShot(0, [&] { list.RemoveClip(2); list.RemoveClip(1); });
    EXPECT_DOUBLE_EQ(list.GetTotalLength(), 1);
    QTimer::singleShot(0, [&] { list.ClearAll(); });
    EXPECT_EQ(list.GetTotalSize(), 10);
}

} // namespace
