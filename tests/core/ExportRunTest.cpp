// The export run that the split and the fuse window share: the sheet's
// life, the files it leaves on every way out, and stopping between pieces.
#include "core/ExportRun.h"
#include "core/Globals.h"
#include "core/Progress.h"
#include "core/RunExporter.h"
#include "platform/media/source/EditableMovie.h"
#include "platform/media/codec/ExportComponent.h"
#include "platform/media/export/ExportError.h"
#include "platform/media/export/MovieExporter.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventLoop.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/StaticText.h"
#include "platform/ui/Window.h"
#include "support/TestMovies.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

class Owner : public ui::Window {
public:
    Owner() : ui::Window("Owner") {}
};

// An exporter that asks the export to stop once it is under way, leaving
// whatever a broken export leaves.
class StoppingExporter : public RunExporter {
protected:
    bool ProgressUpdatePercent(double fraction) override { return fraction > 0; }
};

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class ExportRunTest : public ::testing::Test {
protected:
    ExportRunTest()
    {
        EXPECT_TRUE(testmovies::MakeMovie(sourcePath, testmovies::H264Aac(1.0)));
        source = media::OpenAsMovie(sourcePath);
        const media::ExportComponent* mp4 = media::FindExportComponentByName("MPEG-4");
        EXPECT_TRUE(mp4 && exporter.OpenExporter(mp4->subType, mp4->manufacturer));
        EXPECT_TRUE(mp4 && stopping.OpenExporter(mp4->subType, mp4->manufacturer));
        fs::create_directory(out);
    }
    ~ExportRunTest() override
    {
        for (auto& w : ui::Window::OpenWindows())
            w->Close();
        ui::Window::ReleaseClosedWindows();
        Globals::progressWin.reset();
    }

    // Appends half a second of the source.
    ExportRun::Fill Half(double start = 0)
    {
        return [this, start](const std::shared_ptr<media::EditableMovie>& m) {
            m->AppendMovieSegment(*source, start, 0.5);
            return RunResult::Done();
        };
    }
    std::string Out(const std::string& name) const { return out + "/" + name; }

    testmovies::TempFolder folder;
    const std::string sourcePath = folder.File("source.mp4");
    const std::string out = folder.File("out");
    std::shared_ptr<media::Movie> source;
    RunExporter exporter;
    StoppingExporter stopping;
};

TEST_F(ExportRunTest, TheSheetOpensWithTheFirstFileAndClosesWithTheRun)
{
    auto owner = ui::NewWindow<Owner>();
    int prepared = 0;
    {
        ExportRun run(owner.get(), [&](Progress& sheet) {
            ++prepared;
            sheet.splitBar->SetMaximum(300);
        });
        // A file that cannot be created shows no sheet.
        const RunResult cannot = run.Piece(folder.File("no/such/folder/a.mp4"), exporter, Half());
        EXPECT_EQ(cannot.What(), RunResult::Outcome::CannotCreate);
        EXPECT_EQ(cannot.File(), folder.File("no/such/folder/a.mp4"));
        EXPECT_EQ(Globals::progressWin, nullptr);

        EXPECT_TRUE(run.Piece(Out("1.mp4"), exporter, Half(0)).IsDone());
        ASSERT_TRUE(Globals::progressWin);
        EXPECT_TRUE(Globals::progressWin->IsOpen());
        EXPECT_EQ(Globals::progressWin->SheetParent(), owner.get());
        EXPECT_EQ(Globals::progressWin->splitBar->Maximum(), 300);
        EXPECT_TRUE(run.Piece(Out("2.mp4"), exporter, Half(0.5)).IsDone());
        EXPECT_EQ(prepared, 1);
    }
    ASSERT_TRUE(Globals::progressWin);
    EXPECT_FALSE(Globals::progressWin->IsOpen());
    for (const char* name : {"1.mp4", "2.mp4"}) {
        auto written = media::OpenAsMovie(Out(name));
        ASSERT_TRUE(written) << name;
        EXPECT_NEAR(written->Duration(), 0.5, 0.05);
    }

    // An exception leaving the caller closes the sheet too.
    try {
        ExportRun run(owner.get(), {});
        run.Piece(Out("3.mp4"), exporter, [](const std::shared_ptr<media::EditableMovie>&) -> RunResult {
            throw std::runtime_error("boom");
        });
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(Globals::progressWin->IsOpen());
    EXPECT_FALSE(fs::exists(Out("3.mp4")));
}

// The run hands its own sheet down to the exporter for each export and
// takes it back after; a run without a window hands none down.
TEST_F(ExportRunTest, TheExporterReportsToTheRunsSheetDuringItsExportsOnly)
{
    class Recorder : public RunExporter {
    public:
        std::vector<RunProgress*> heard;
        RunProgress* Now() const { return ReportingTo(); }

    protected:
        bool ProgressUpdatePercent(double) override
        {
            heard.push_back(ReportingTo());
            return false;
        }
    } recorder;
    const media::ExportComponent* mp4 = media::FindExportComponentByName("MPEG-4");
    ASSERT_TRUE(mp4 && recorder.OpenExporter(mp4->subType, mp4->manufacturer));
    auto owner = ui::NewWindow<Owner>();
    for (const bool window : {true, false}) {
        SCOPED_TRACE(window ? "with a window" : "without one");
        recorder.heard.clear();
        ExportRun run(window ? owner.get() : nullptr, {});
        run.SetYield({});
        EXPECT_TRUE(run.Piece(Out(window ? "1.mp4" : "2.mp4"), recorder, Half()).IsDone());
        ASSERT_FALSE(recorder.heard.empty());
        RunProgress* const sheet = window ? Globals::progressWin.get() : nullptr;
        for (RunProgress* heard : recorder.heard)
            EXPECT_EQ(heard, sheet);
        EXPECT_EQ(recorder.Now(), nullptr);
    }
}

TEST_F(ExportRunTest, AFileThatIsNotWrittenLeavesNothingBehind)
{
    auto owner = ui::NewWindow<Owner>();
    ExportRun run(owner.get(), {});
    const auto failing = [](const std::shared_ptr<media::EditableMovie>&) {
        return RunResult::CannotOpenClip("gone.mp4");
    };
    const auto cancelled = [](const RunResult& result) {
        return result.What() == RunResult::Outcome::ExportFailed &&
               result.Failure().Error() == media::ExportError::kCancelled;
    };

    EXPECT_EQ(run.Piece(Out("1.mp4"), exporter, failing).File(), "gone.mp4");
    EXPECT_TRUE(cancelled(run.Piece(Out("2.mp4"), stopping, Half())));
    // Nothing of either: no empty file, no partial or temporary one.
    EXPECT_TRUE(testmovies::FolderNames(out).empty());

    // A file that was there stays as it was.
    testmovies::WriteFile(Out("old.mp4"), "earlier work");
    EXPECT_EQ(run.Piece(Out("old.mp4"), exporter, failing).What(), RunResult::Outcome::CannotOpenClip);
    EXPECT_TRUE(cancelled(run.Piece(Out("old.mp4"), stopping, Half())));
    EXPECT_EQ(Contents(Out("old.mp4")), "earlier work");
    EXPECT_EQ(testmovies::FolderNames(out), std::vector<std::string>{"old.mp4"});
}

TEST_F(ExportRunTest, AWindowClosedWhileTheRunYieldsEndsTheRunAfterThatFile)
{
    auto owner = ui::NewWindow<Owner>();
    std::weak_ptr<ui::Window> watch = owner;
    {
        ExportRun run(owner.get(), {});
        Owner* raw = owner.get();
        owner.reset();
        // The window closes during the yield after the first file, and the
        // framework is asked to let go of it while the yield hands over.
        run.SetYield([raw] {
            ui::HandOver handOver;
            raw->Close();
            ui::Window::ReleaseClosedWindows();
        });
        EXPECT_TRUE(run.Piece(Out("1.mp4"), exporter, Half()).IsDone());
        EXPECT_TRUE(run.Stopped());
        EXPECT_FALSE(watch.expired()); // kept while the handler runs
        EXPECT_TRUE(run.Piece(Out("2.mp4"), exporter, Half()).IsStopped());
        EXPECT_FALSE(Globals::progressWin->IsOpen()); // closed with its window
    }
    // Not under the handler that ran the split, nor in a yield of it: at
    // the next turn of the event loop.
    EXPECT_FALSE(watch.expired());
    ui::YieldToEventLoop();
    EXPECT_FALSE(watch.expired());
    QCoreApplication::processEvents();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(testmovies::FolderNames(out), std::vector<std::string>{"1.mp4"});
}

TEST_F(ExportRunTest, AQuitWhileFillingRemovesThatFile)
{
    ui::Application app;
    auto owner = ui::NewWindow<Owner>();
    ExportRun run(owner.get(), {});
    run.SetYield([&app] { app.Quit(); });
    const auto fill = [&](const std::shared_ptr<media::EditableMovie>& m) {
        m->AppendMovieSegment(*source, 0, 0.5);
        if (!run.Yield())
            return RunResult::Stopped();
        return RunResult::Done();
    };
    EXPECT_TRUE(run.Piece(Out("1.mp4"), exporter, fill).IsStopped());
    EXPECT_TRUE(run.Stopped());
    EXPECT_TRUE(testmovies::FolderNames(out).empty());
}

// SIGTERM, SIGINT or File > Quit while the file is exported: the export
// stops, nothing of the file stays and there is no message to show.
TEST_F(ExportRunTest, AQuitWhileExportingRemovesThatFileQuietly)
{
    ui::Application app;
    auto owner = ui::NewWindow<Owner>();
    ExportRun run(owner.get(), {});
    exporter.SetYield([&app] { app.Quit(); });
    EXPECT_TRUE(run.Piece(Out("1.mp4"), exporter, Half()).IsStopped());
    EXPECT_TRUE(run.Stopped());
    EXPECT_TRUE(testmovies::FolderNames(out).empty());
}

TEST_F(ExportRunTest, WithoutAWindowThereIsNoSheet)
{
    ExportRun run(nullptr, [](Progress&) { ADD_FAILURE() << "no sheet without a window"; });
    run.SetYield({});
    EXPECT_TRUE(run.Piece(Out("1.mp4"), exporter, Half()).IsDone());
    EXPECT_FALSE(run.Stopped());
    EXPECT_EQ(Globals::progressWin, nullptr);
    EXPECT_TRUE(fs::exists(Out("1.mp4")));
}

} // namespace
