// bench-fuse-add: adds movies to the fuse window one at a time with its "+"
// button, as a user does, and measures each add: from the press to the
// moment the window shows the new row, thumbnail and totals and has opened
// its exporter again. An add must cost the same whatever the list's length.
//
//   bench-fuse-add MOVIE...
//
// The movies are added in the order given, the list growing to their
// number. Prints the time of the first and last adds and the medians of the
// first and last ten; exit status 1 when the last ten take longer than the
// first ten by more than a fifth (and 5 ms).
#include "core/ExportFormat.h"
#include "core/FileTypes.h"
#include "core/Globals.h"
#include "core/Main.h"
#include "core/Preferences.h"
#include "fuse/fuseClips.h"
#include "platform/media/codec/MemoryReuse.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PushButton.h"
#include "platform/ui/StaticText.h"
#include "platform/ui/Toolkit.h"
#include "platform/ui/Window.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace {

// Answers the open-file dialog with the next movie; any other dialog is a
// failure of the run.
class AnsweringDialogs : public ui::Dialogs {
public:
    std::deque<std::string> answers;
    std::vector<std::string> messages;

    void MessageBox(const std::string& text, const std::string&) override { messages.push_back(text); }
    ui::MessageDialogChoice ShowMessageDialog(const ui::MessageDialogContent& content) override
    {
        messages.push_back(content.Message);
        return ui::MessageDialogChoice::Cancel;
    }
    std::optional<std::string> ChooseOpenFile(const std::string&) override
    {
        if (answers.empty())
            return std::nullopt;
        std::string next = answers.front();
        answers.pop_front();
        return next;
    }
    std::optional<std::string> ChooseSaveFile(const ui::SaveDialogContent&) override { return std::nullopt; }
    std::optional<std::string> ChooseFolder(const ui::SelectFolderContent&) override { return std::nullopt; }
    bool RunModal(QDialog&, const std::string&) override { return false; }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-fuse-add MOVIE...\n");
        return 2;
    }
    media::KeepFreedMemoryForReuse();
    const std::vector<std::string> movies(argv + 1, argv + argc);
    // A preferences folder of its own: the run reads and writes nothing of
    // the user's.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    int status = 0;
    {
        ui::Toolkit toolkit(argc, argv, "Corvantel");
        FileTypes::Define();
        Preferences::MakeTable();
        FillExporterTypes();
        auto dialogs = std::make_shared<AnsweringDialogs>();
        const auto previous = ui::SetDialogs(dialogs);
        {
            auto window = ui::NewWindow<fuseClips>();
            Globals::fuseWin = window;
            auto& plus = window->Find<ui::PushButton>("BevelButton1");
            std::vector<double> times;
            for (const std::string& movie : movies) {
                dialogs->answers.push_back(movie);
                const auto began = std::chrono::steady_clock::now();
                plus.Push();
                times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
            }
            const std::string shown = window->Find<ui::StaticText>("totalClips").Text();
            const std::string wanted = "Total clips: " + std::to_string(movies.size());
            if (!dialogs->messages.empty() || shown != wanted) {
                std::fprintf(stderr, "bench-fuse-add: the window shows \"%s\" (%zu messages, first: %s)\n",
                             shown.c_str(), dialogs->messages.size(),
                             dialogs->messages.empty() ? "" : dialogs->messages.front().c_str());
                status = 2;
            } else {
                const size_t ten = std::min<size_t>(10, times.size());
                const double first = Median({times.begin(), times.begin() + long(ten)});
                const double last = Median({times.end() - long(ten), times.end()});
                const bool ok = last <= first * 1.2 + 0.005;
                std::printf("fuse window, %zu adds: add 1 %.0f ms, add %zu %.0f ms; median of the first ten %.1f ms, "
                            "of the last ten %.1f ms: %s\n",
                            times.size(), times.front() * 1000, times.size(), times.back() * 1000, first * 1000,
                            last * 1000, ok ? "ok" : "MISSED");
                status = ok ? 0 : 1;
            }
            window->Close();
            ui::Window::ReleaseClosedWindows();
        }
        ui::SetDialogs(previous);
        ReleaseModuleState();
    }
    return status;
}
