// The program as its user meets it: its own executable, started with an
// empty configuration folder on an X display of the test's own (Xvfb), quit
// the ways a user quits it; the preferences file it leaves is checked byte
// for byte.
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// A loaded machine, and more so the sanitizer build, can make a start take
// long; the test waits only as long as each step needs.
constexpr int patienceMs = 180000;

// Reads from `process` until `done` holds for what was read, the process
// ends or the patience runs out.
QByteArray ReadUntil(QProcess& process, const std::function<bool(const QByteArray&)>& done)
{
    QByteArray out;
    QDeadlineTimer deadline(patienceMs);
    while (!done(out) && process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        out += process.readAllStandardOutput();
    }
    return out + process.readAllStandardOutput();
}

// An X server on a display that no one else uses, ended with the object.
class XServer {
public:
    XServer()
    {
        // Only the display's number is read; the server's messages would
        // fill a pipe that no one reads while the test waits on others.
        server_.setStandardErrorFile(QProcess::nullDevice());
        server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        const QByteArray number = ReadUntil(server_, [](const QByteArray& out) { return out.contains('\n'); });
        if (number.contains('\n'))
            display_ = ":" + QString::fromLatin1(number.trimmed());
    }
    ~XServer()
    {
        server_.terminate();
        server_.waitForFinished(patienceMs);
    }
    const QString& Display() const { return display_; }

    // Runs xdotool on this display and returns what it printed; a failure
    // of the tool fails the test.
    QByteArray Xdotool(const QStringList& arguments) const
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        tool.setProcessEnvironment(env);
        tool.start("xdotool", arguments);
        if (!tool.waitForFinished(patienceMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
            ADD_FAILURE() << "xdotool " << arguments.join(' ').toStdString() << ": "
                          << tool.readAllStandardError().toStdString();
            return {};
        }
        return tool.readAllStandardOutput();
    }

private:
    QProcess server_;
    QString display_;
};

// The program's own executable on `x`'s display, with `config` as its
// configuration folder; what it prints goes to a file in `logs` (a pipe
// would fill while the test waits on other processes).
class Program {
public:
    Program(const XServer& x, const QTemporaryDir& config, const QTemporaryDir& logs)
        : outputFile_(logs.filePath("output.txt"))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("CORVANTEL_RESOURCES");  // the pictures beside the program, as installed
        env.insert("XDG_CONFIG_HOME", config.path());
        env.insert("DISPLAY", x.Display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        // No desktop bus: without an address, D-Bus would fork a launcher
        // for the display out of the running program, which the malloc
        // check of the tests' environment can deadlock.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + logs.filePath("no-bus"));
        process_.setProcessEnvironment(env);
        process_.setStandardOutputFile(outputFile_);
        process_.setStandardErrorFile(outputFile_, QIODevice::Append);
        process_.start(CORVANTEL_PROGRAM, {});
    }
    QProcess& Process() { return process_; }
    std::string Output() const
    {
        QFile f(outputFile_);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

private:
    QString outputFile_;
    QProcess process_;
};

TEST(FirstStart, QuittingWritesTheDefaultsTheEmptyEntryAndTheStartWindowsPlace)
{
    for (const char* tool : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";

    struct Way {
        const char* name;
        std::function<void(QProcess& program, const XServer& x, const QByteArray& window)> quit;
    };
    const Way ways[] = {
        {"SIGTERM", [](QProcess& program, const XServer&, const QByteArray&) { program.terminate(); }},
        {"Ctrl+Q",
         [](QProcess&, const XServer& x, const QByteArray& window) {
             x.Xdotool({"windowfocus", "--sync", QString::fromLatin1(window), "key", "ctrl+q"});
         }},
    };
    // The four defaults in the order they are created, the empty entry that
    // the first load adds, and the start window's place: centred on the
    // 1280 by 1024 screen, its top that of the content below the menu bar.
    const std::string expected =
        "selfContained\t1\rlaunchWindow\t0\rtimedSegments\t1\rcheckUpdates\t1\r\t\r"
        "Corvantel by Tessaroam Position\t350,371\r";

    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        XServer x;
        ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
        QTemporaryDir config, logs;
        ASSERT_TRUE(config.isValid() && logs.isValid());

        Program started(x, config, logs);
        QProcess& program = started.Process();
        const auto output = [&started] { return started.Output(); };
        ASSERT_TRUE(program.waitForStarted(patienceMs)) << program.errorString().toStdString();

        // The start window on screen: the launch is over.
        const QByteArray window =
            x.Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Corvantel by Tessaroam$"}).split('\n').value(0);
        ASSERT_FALSE(window.isEmpty()) << output();

        way.quit(program, x, window);
        ASSERT_TRUE(program.waitForFinished(patienceMs)) << "the program did not quit";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output();
        EXPECT_EQ(program.exitCode(), 0) << output();

        QFile prefs(config.filePath("Corvantel Preferences"));
        ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
        EXPECT_EQ(prefs.readAll().toStdString(), expected);
    }
}

// SIGTERM while the split window's open dialog waits for the user: the
// window closes under the dialog, the program ends cleanly and the
// preferences are written, the split window's place among them.
TEST(FirstStart, SigtermWithADialogOpenWritesThePreferences)
{
    for (const char* tool : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    XServer x;
    ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir config, logs;
    ASSERT_TRUE(config.isValid() && logs.isValid());
    {
        QFile prefs(config.filePath("Corvantel Preferences"));
        ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
        prefs.write("launchWindow\t2\rcheckUpdates\t0\r");
    }

    Program started(x, config, logs);
    QProcess& program = started.Process();
    const auto output = [&started] { return started.Output(); };
    ASSERT_TRUE(program.waitForStarted(patienceMs)) << program.errorString().toStdString();

    const QByteArray window = x.Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Split$"}).split('\n').value(0);
    ASSERT_FALSE(window.isEmpty()) << output();
    const auto shown = [&x] { return x.Xdotool({"search", "--onlyvisible", "--class", "corvantel"}).count('\n'); };
    const int before = shown();
    // "Browse..." lies at 260, 349 (100 by 20) of the content, below the
    // window's menu bar.
    QDeadlineTimer deadline(patienceMs);
    for (int y = 349 + 10 + 20; shown() == before && !deadline.hasExpired(); y = y >= 349 + 10 + 36 ? 379 : y + 4) {
        x.Xdotool({"mousemove", "--window", QString::fromLatin1(window), "310", QString::number(y), "click", "1"});
        QThread::msleep(300);
    }
    ASSERT_GT(shown(), before) << "the open dialog did not show";

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(patienceMs)) << "the program did not quit";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output();
    EXPECT_EQ(program.exitCode(), 0) << output();
    QFile prefs(config.filePath("Corvantel Preferences"));
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    const std::string written = prefs.readAll().toStdString();
    EXPECT_NE(written.find("launchWindow\t2\r"), std::string::npos) << written;
    EXPECT_NE(written.find("Split Position\t"), std::string::npos) << written;
}

}  // namespace
