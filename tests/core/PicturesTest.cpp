// The pictures of the Resources folder: loaded once, tried again while
// missing, crossed over, masked.
#include "core/Pictures.h"
#include "platform/ui/FileSystem.h"
#include "support/ScopedEnv.h"
#include "support/TestMovies.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using PicturePtr = std::shared_ptr<ui::Picture>;

// The pictures the build placed beside the tests.
std::string ShippedResources()
{
    // An unset CORVANTEL_RESOURCES gives an empty string. Tests that need the shipped files assert
    // it is non-empty before going on.
    const char* env = std::getenv("CORVANTEL_RESOURCES");
    return env ? env : "";
}

// The real disk, counting the files opened for reading by name.
class CountingFileSystem final : public ui::FileSystem {
public:
    // Construction installs this object as the file system behind the ui calls, and destruction
    // undoes it. It must therefore live across every load it is meant to count.
    CountingFileSystem() { ui::SetFileSystem(this); }
    ~CountingFileSystem() override { ui::SetFileSystem(nullptr); }
    Kind Stat(const std::string& path, std::int64_t* length) override { return real.Stat(path, length); }
    std::unique_ptr<ui::FileHandle> OpenRead(const std::string& path) override
    {
        // Opens are counted by bare file name, so the same name in different folders adds to one
        // count.
        ++opened[fs::path(path).filename().string()];
        return real.OpenRead(path);
    }
    std::unique_ptr<ui::FileHandle> Create(const std::string& path) override { return real.Create(path); }
    bool Rename(const std::string& from, const std::string& to, bool replace) override
    {
        return real.Rename(from, to, replace);
    }
    bool Remove(const std::string& path) override { return real.Remove(path); }
    bool MakeFolders(const std::string& path) override { return real.MakeFolders(path); }

    // Every override forwards to the real disk; only OpenRead also counts.
    ui::FileSystem& real = ui::RealFileSystem();
    std::map<std::string, int> opened;
};

// A Resources folder of the test's own, holding the named shipped files.
struct OwnResources {
    // shipped is read before env replaces CORVANTEL_RESOURCES, and folder is built before env
    // takes its path. ReleasePictures drops cached pictures, so loads come from the new folder,
    // and the destructor drops those loaded from it before the folder goes.
    OwnResources() : shipped(ShippedResources()), env("CORVANTEL_RESOURCES", folder.Path().c_str())
    {
        ReleasePictures();
    }
    ~OwnResources() { ReleasePictures(); }
    void Add(const char* name) const
    {
        fs::copy_file(fs::path(shipped) / name, fs::path(folder.Path()) / name,
                      fs::copy_options::overwrite_existing);
    }
    void Remove(const char* name) const { fs::remove(fs::path(folder.Path()) / name); }
    std::string shipped;
    testmovies::TempFolder folder;
    ScopedEnv env;
};

TEST(Pictures, EachMarkerIsItsFileThroughItsOwnMask)
{
    ASSERT_FALSE(ShippedResources().empty());
    // Clearing the cache first makes each picture load from the shipped folder, not from one
    // cached by an earlier test.
    ReleasePictures();
    struct Case {
        const char* accessor;
        PicturePtr (*get)();
        const char* file;
        const char* maskFile; // empty: no mask
    };
    const Case cases[] = {
        {"topmask", &topmask, "topmask.jpg", ""},
        {"toplogo", &toplogo, "toplogo.jpg", ""},
        {"split_indicate", &split_indicate, "split_indicate.png", "split_indicate_mask.png"},
        {"split_indicate_mask", &split_indicate_mask, "split_indicate_mask.png", ""},
        {"pos_ind", &pos_ind, "pos_ind.png", "pos_ind_mask.png"},
        {"pos_ind_mask", &pos_ind_mask, "pos_ind_mask.png", ""},
        // the start and end markers cross over, each with its own file's mask
        {"start_point", &start_point, "end_point.png", "end_point_mask.png"},
        {"start_point_mask", &start_point_mask, "end_point_mask.png", ""},
        {"end_point", &end_point, "start_point.png", "start_point_mask.png"},
        {"end_point_mask", &end_point_mask, "start_point_mask.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accessor);
        const QImage file(QString::fromStdString(ShippedResources() + "/" + c.file));
        ASSERT_FALSE(file.isNull());
        const PicturePtr picture = c.get();
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->Width(), file.width());
        ASSERT_EQ(picture->Height(), file.height());
        // A second call returns the same object, so the picture is cached.
        EXPECT_EQ(c.get(), picture);
        if (!*c.maskFile) {
            EXPECT_FALSE(picture->HasMask());
            continue;
        }
        ASSERT_TRUE(picture->HasMask());
        const QImage mask(QString::fromStdString(ShippedResources() + "/" + c.maskFile));
        const QImage shown = picture->Composited();
        int hidden = 0, visible = 0;
        for (int y = 0; y < file.height(); ++y) {
            for (int x = 0; x < file.width(); ++x) {
                const QColor m = mask.pixelColor(x, y);
                const QColor p = shown.pixelColor(x, y);
                // Light mask pixels (lightness above 200) must come out almost transparent. Dark
                // ones (below 50) must be almost opaque and keep the file's colour. Grey edge
                // pixels in between are not checked.
                if (m.lightness() > 200) {
                    ++hidden;
                    EXPECT_LT(p.alpha(), 30) << x << "," << y;
                } else if (m.lightness() < 50) {
                    ++visible;
                    EXPECT_GT(p.alpha(), 225) << x << "," << y;
                    EXPECT_EQ(p.rgb(), file.pixelColor(x, y).rgb()) << x << "," << y;
                }
            }
        }
        // the shipped masks both show and hide
        EXPECT_GT(hidden, 0);
        EXPECT_GT(visible, 0);
    }
    ReleasePictures();
}

TEST(Pictures, LoadedOnceAndTriedAgainWhileMissing)
{
    ASSERT_FALSE(ShippedResources().empty());
    OwnResources res;
    res.Add("end_point_mask.png");
    CountingFileSystem disk;

    // With only the mask file present, start_point gives nothing, and each call tries
    // end_point.png again: two calls, two opens.
    EXPECT_FALSE(start_point());
    EXPECT_FALSE(start_point());
    EXPECT_EQ(disk.opened["end_point.png"], 2);

    // Once the file exists, the next call loads it; that is the third open of end_point.png.
    res.Add("end_point.png");
    const PicturePtr first = start_point();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Width(), 6);
    EXPECT_TRUE(first->HasMask());

    res.Remove("end_point.png");
    res.Remove("end_point_mask.png");
    // With both files removed, the cached picture and mask are still returned. end_point.png stays
    // at three opens, and end_point_mask.png was read just once, while start_point loaded. The
    // mask was not read during the two failed tries, and that single read also serves
    // start_point_mask.
    EXPECT_EQ(start_point(), first);
    EXPECT_EQ(start_point_mask(), start_point_mask());
    EXPECT_TRUE(start_point_mask());
    EXPECT_EQ(disk.opened["end_point.png"], 3);
    EXPECT_EQ(disk.opened["end_point_mask.png"], 1);
    // the crossed-over files only: end_point reads neither
    EXPECT_EQ(disk.opened["start_point.png"], 0);
}

// The picture loads without a mask when its mask file is absent, and the mask accessor then gives
// nothing.
TEST(Pictures, MarkerWithoutItsMaskFileHasNoMask)
{
    OwnResources res;
    res.Add("pos_ind.png");
    const PicturePtr picture = pos_ind();
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->HasMask());
    EXPECT_FALSE(pos_ind_mask());
}

TEST(Pictures, NothingWithoutAResourcesFolderOrWithADamagedFile)
{
    {
        testmovies::TempFolder gone;
        const std::string missing = gone.Path() + "/nowhere";
        // The path lies inside a temporary folder but is never created, so no Resources folder is
        // found.
        ScopedEnv env("CORVANTEL_RESOURCES", missing.c_str());
        ReleasePictures();
        EXPECT_FALSE(ResourcesFolder());
        EXPECT_FALSE(toplogo());
        EXPECT_FALSE(end_point());
    }
    OwnResources res;
    ASSERT_TRUE(testmovies::WriteFile(res.folder.Path() + "/toplogo.jpg", "not a picture"));
    // A damaged file loads nothing, and since failures are retried, copying in the real file
    // afterwards gives a picture without calling ReleasePictures.
    EXPECT_FALSE(toplogo());
    res.Add("toplogo.jpg");
    ASSERT_TRUE(toplogo());
    EXPECT_EQ(toplogo()->Width(), 581);
}

} // namespace
