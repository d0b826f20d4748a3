// The application object: the first event, the quit sequence (also from a
// signal), and exceptions that escape handlers.
#include "platform/ui/PushButton.h"
#include "platform/ui/Timer.h"
#include "support/UiTestSupport.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <set>
#include <cstdlib>
#include <iostream>

namespace {

// Stores a "setting" into the shared log when it closes, like a program
// window storing its preferences.
class SettingsWindow : public ui::Window {
public:
    // Binds the go button's Action to log "<id>.go" and then throw "go failed", so the exception
    // tests can make a click handler throw. The handler is bound before the button is added;
    // BindingTest checks that both orders work.
    SettingsWindow(std::string id, std::vector<std::string>* log) : ui::Window("settingsWindow"), id_(std::move(id)), log_(log)
    {
        SetTitle(id_);
        Bind<void()>("go_Action", [this] {
            log_->push_back(id_ + ".go");
            throw std::runtime_error("go failed");
        });
        Add<ui::PushButton>(ui::Design("go", 10, 10, 80, 20), [](ui::PushButton& b) { b.SetCaption("Go"); });
    }
    // Logs "<id>.Close". The quit tests compare the position of these entries with "App.Close" to
    // check that windows close before the application does.
    void Event_Close() override { log_->push_back(id_ + ".Close"); }

private:
    std::string id_;
    // Not owned. It points at a vector that must outlive the window: the fixture's log, or
    // TinyApp's own member.
    std::vector<std::string>* log_;
};

class ApplicationTest : public UiTest {};

TEST_F(ApplicationTest, QuitClosesEveryWindowBeforeTheApplicationsCloseAndEndsTheLoop)
{
    // The quit is posted with a zero-delay timer, so it runs from the event loop once Run has
    // started, not inside the open event.
    app->onOpen = [this] {
        ui::NewWindow<SettingsWindow>("first", &log);
        ui::NewWindow<SettingsWindow>("second", &log);
        QTimer::singleShot(0, [this] { app->Quit(); });
    };
    EXPECT_EQ(app->Run(), 0);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "App.Open");
    // The two window closes are compared as a set because the test does not fix their order. They
    // only have to fall between App.Open and App.Close.
    EXPECT_EQ(std::set<std::string>(log.begin() + 1, log.begin() + 3), (std::set<std::string>{"first.Close", "second.Close"}));
    EXPECT_EQ(log[3], "App.Close");
    EXPECT_TRUE(ui::Window::OpenWindows().empty());
}

TEST_F(ApplicationTest, SigtermAndSigintQuitTheSameWayAsTheQuitCommand)
{
    // Each signal gets a fresh application and an empty log. The new RecordingApp has to be given
    // the log pointer again before Run.
    for (int signal : {SIGTERM, SIGINT}) {
        log.clear();
        app.reset();
        app = std::make_unique<RecordingApp>();
        app->log = &log;
        app->onOpen = [this, signal] {
            ui::NewWindow<SettingsWindow>("doc", &log);
            // The signal is raised inside the open event. The test expects the same sequence and
            // exit code 0 as Quit, not the signal's default ending of the process.
            std::raise(signal);
        };
        // Streaming the signal number labels any failure with the signal that caused it.
        EXPECT_EQ(app->Run(), 0) << signal;
        EXPECT_EQ(log, (std::vector<std::string>{"App.Open", "doc.Close", "App.Close"})) << signal;
    }
}

TEST_F(ApplicationTest, ClosingTheLastWindowQuitsButReplacingAWindowDoesNot)
{
    app->onOpen = [this] {
        auto first = ui::NewWindow<SettingsWindow>("first", &log);
        QTimer::singleShot(0, [this, first] {
            // One handler closes a window and opens the next: still running.
            first->Close();
            auto second = ui::NewWindow<SettingsWindow>("second", &log);
            // The 50 ms timer runs only if closing "first" in the same handler that opened
            // "second" did not end the loop. "still running" in the log shows this.
            QTimer::singleShot(50, [this, second] {
                log.push_back("still running");
                second->Close();
            });
        });
    };
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"App.Open", "first.Close", "still running", "second.Close", "App.Close"}));
}

TEST_F(ApplicationTest, QuitMenuCommandRunsTheQuitSequence)
{
    auto bar = std::make_shared<ui::MenuBar>();
    auto& file = bar->Append(std::make_shared<ui::MenuItem>("FileMenu", "&File"));
    // The command is found by its name, "FileQuit", through the menu bar installed on the
    // application below.
    file.Append(std::make_shared<ui::QuitMenuItem>("FileQuit", "Quit", "Cmd+Q"));
    app->SetMenuBar(bar);
    app->onOpen = [this] {
        ui::NewWindow<SettingsWindow>("doc", &log);
        QTimer::singleShot(0, [] { ui::Application::DoMenuCommand("FileQuit"); });
    };
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"App.Open", "doc.Close", "App.Close"}));
}

TEST_F(ApplicationTest, AnExceptionEscapingAClickReachesUnhandledException)
{
    auto w = ui::NewWindow<SettingsWindow>("doc", &log);
    // With handleExceptions true, the exception is recorded in app->exceptions and the application
    // keeps running. With it false, the application ends with exit code 1, and a third click logs
    // nothing.
    app->handleExceptions = true;
    QTest::mouseClick(w->Find("go")->Widget(), Qt::LeftButton);
    EXPECT_EQ(app->exceptions, (std::vector<std::string>{"go failed"}));
    EXPECT_FALSE(app->Ended()) << "a handled exception lets the program go on";

    app->handleExceptions = false;
    QTest::mouseClick(w->Find("go")->Widget(), Qt::LeftButton);
    EXPECT_TRUE(app->Ended());
    EXPECT_EQ(app->ExitCode(), 1);
    log.clear();
    QTest::mouseClick(w->Find("go")->Widget(), Qt::LeftButton);
    EXPECT_TRUE(log.empty()) << "nothing runs once the application has ended";
}

TEST_F(ApplicationTest, AnExceptionEscapingATimerTickReachesUnhandledException)
{
    ui::Timer timer;
    timer.Action = [] { throw std::runtime_error("tick failed"); };
    // A one-shot timer with a period of 1. QTRY_COMPARE keeps processing events until the tick has
    // thrown and been recorded, or until its timeout.
    timer.SetPeriod(1);
    timer.SetMode(ui::Timer::ModeSingle);
    QTRY_COMPARE(app->exceptions.size(), size_t(1));
    EXPECT_EQ(app->exceptions.front(), "tick failed");
}

TEST_F(ApplicationTest, AnUnhandledExceptionAnsweredFalseEndsTheLoopWithoutClosing)
{
    app->handleExceptions = false;
    app->onOpen = [this] {
        auto w = ui::NewWindow<SettingsWindow>("doc", &log);
        // Both timers are queued with zero delay, in this order. The click throws first and ends
        // the application, so the Guarded handler queued after it logs nothing. Run returns 1 with
        // neither doc.Close nor App.Close logged.
        QTimer::singleShot(0, [w] { QTest::mouseClick(w->Find("go")->Widget(), Qt::LeftButton); });
        // A later event of the framework (a timer, a click): not run.
        QTimer::singleShot(0, [this] { ui::Guarded([this] { log.push_back("later"); }); });
    };
    EXPECT_EQ(app->Run(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"App.Open", "doc.go", "App.UnhandledException:go failed"}))
        << "no Close event and no later event";
}

// The program below is this test binary started again with
// CORVANTEL_TINY_PROGRAM set: a minimal program on the framework.
TEST(TinyProgram, Main)
{
    // This test only makes sense as the child process started by QuitsCleanlyOnSigterm, which sets
    // this variable.
    if (!std::getenv("CORVANTEL_TINY_PROGRAM"))
        GTEST_SKIP() << "runs only as the child of TinyProgramQuitsOnSigterm";
    class TinyApp : public ui::Application {
        void Event_Open() override
        {
            // Keeping the window in a shared_ptr member holds it open for the whole run. The
            // window logs into TinyApp's own vector.
            window = ui::NewWindow<SettingsWindow>("doc", &log);
            std::cout << "open" << std::endl;
        }
        void Event_Close() override
        {
            // Printing the log at Close makes "doc.Close" appear before "close". The parent checks
            // that order.
            for (const auto& l : log)
                std::cout << l << "\n";
            std::cout << "close" << std::endl;
        }
        std::vector<std::string> log;
        std::shared_ptr<SettingsWindow> window;
    };
    TinyApp tiny;
    // std::exit passes Run's code on as the process exit code, which the parent checks, instead of
    // going back into gtest.
    std::exit(tiny.Run());
}

TEST(TinyProgramProcess, QuitsCleanlyOnSigterm)
{
    // The child is a test program of its own: on a loaded machine, and more
    // so under the sanitizers, it may take long to start and to end. The
    // limits are generous; the test waits only as long as the child needs.
    constexpr int patienceMs = 180000;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVANTEL_TINY_PROGRAM", "1");
    // The offscreen platform lets the child run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    // Starts this same test binary again, filtered down to TinyProgram.Main.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TinyProgram.Main"});
    ASSERT_TRUE(child.waitForStarted(patienceMs)) << child.errorString().toStdString();
    QByteArray out;
    QDeadlineTimer deadline(patienceMs);
    // Reads stdout until "open\n" appears, the child stops, or the deadline passes. The wait is
    // clamped to at least 1 ms.
    while (!out.contains("open\n") && child.state() == QProcess::Running && !deadline.hasExpired()) {
        child.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("open\n")) << out.toStdString() << child.readAllStandardError().toStdString();
    child.terminate();  // SIGTERM
    ASSERT_TRUE(child.waitForFinished(patienceMs)) << out.toStdString();
    out += child.readAllStandardOutput();
    const std::string err = child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(child.exitCode(), 0) << err;
    // endsWith is used because gtest's own start-up output comes first. The child leaves through
    // std::exit, so the last lines must be the window's close, then the application's.
    EXPECT_TRUE(out.endsWith("open\ndoc.Close\nclose\n")) << out.toStdString() << err;
}

}  // namespace
