// corvantel-media as a user runs it: its JSON reports what happened to the
// files, also when a signal ends it.
#include "support/TestMovies.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

using namespace testmovies;

namespace {

bool HiddenFileIn(const std::string& folder)
{
    for (const std::string& name : FolderNames(folder))
        if (name.front() == '.')
            return true;
    return false;
}

QJsonObject Report(QProcess& program)
{
    const QByteArray line = program.readAllStandardOutput().trimmed();
    return QJsonDocument::fromJson(line).object();
}

// A failed export's report says which step failed and why.
TEST(CorvantelMedia, AFailedExportReportsItsStepAndCause)
{
    TempFolder folder;
    ASSERT_TRUE(MakeMovie(folder.File("a.mp4"), H264Aac(1.0))); // 160 x 120
    QProcess program;
    program.start(CORVANTEL_MEDIA, {"export", "--format", "raw H.261", "--out",
                                            QString::fromStdString(folder.File("out.h261")), "--segment",
                                            QString::fromStdString(folder.File("a.mp4")), "0", "all"});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 1);
    const QJsonObject report = Report(program);
    EXPECT_FALSE(report["ok"].toBool());
    EXPECT_EQ(report["error"].toInt(), 6);
    EXPECT_EQ(report["step"].toString(), "open encoder");
    EXPECT_EQ(report["cause"].toString(),
              "The encoder refused the picture size 160 x 120; this format takes 176 x 144 or 352 x 288.");
    EXPECT_EQ(report["file"].toString().toStdString(), folder.File("out.h261"));
    EXPECT_EQ(report["libavCode"].toInt(), -EINVAL);
    EXPECT_FALSE(report["libavText"].toString().isEmpty());
}

// A signal while the export writes stops it and the old file stays; one
// that comes once the finished movie has replaced the old file finds the
// work done. Either way the process prints its report, which says what is
// on disk, then ends by the signal, and leaves no temporary file.
TEST(CorvantelMedia, ASignalLeavesAReportThatMatchesTheFiles)
{
    TempFolder folder;
    ASSERT_TRUE(MakeMovie(folder.File("a.mp4"), H264Aac(6.0)));
    const std::string target = folder.File("out.avi");
    for (bool afterTheRename : {false, true}) {
        SCOPED_TRACE(afterTheRename ? "after the rename" : "while writing");
        ASSERT_TRUE(WriteFile(target, "old"));
        QProcess program;
        program.start(CORVANTEL_MEDIA, {"export", "--format", "AVI", "--out", QString::fromStdString(target),
                                                "--reencode", "--segment", QString::fromStdString(folder.File("a.mp4")),
                                                "0", "all"});
        ASSERT_TRUE(program.waitForStarted(10000));
        // The temporary file comes when the writing starts and goes when
        // the finished movie replaces the old one.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!HiddenFileIn(folder.Path()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        while (afterTheRename && HiddenFileIn(folder.Path()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(pid_t(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << "ended by the signal";
        const QJsonObject report = Report(program);
        ASSERT_TRUE(report.contains("ok")) << "a report";
        const bool replaced = ReadFile(target) != "old";
        EXPECT_EQ(report["ok"].toBool(), replaced);
        EXPECT_EQ(replaced, afterTheRename);
        if (!replaced) {
            EXPECT_EQ(report["step"].toString(), "stopped");
        }
        EXPECT_FALSE(HiddenFileIn(folder.Path()));
    }
}

} // namespace
