/*
 * Turns a window and its controls into one compact JSON object per event and appends it as a line
 * to the file the environment variable names. Line builds the object from the window's getters and
 * from each control's Describe result, in Controls() order. Record checks the variable, opens the
 * file for appending and writes Line's text with a newline. When the file cannot be opened, the
 * record is dropped without notice.
 */
#include "platform/ui/WindowDump.h"

#include "platform/ui/Window.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <cstdlib>

namespace ui {

namespace {
QString ToQ(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

std::string WindowDump::Line(const Window& window, const std::string& event)
{
    QJsonObject o;
    o["event"] = ToQ(event);
    o["window"] = ToQ(window.ClassName());
    o["title"] = ToQ(window.Title());
    o["left"] = window.Left();
    o["top"] = window.Top();
    o["width"] = window.Width();
    o["height"] = window.Height();
    // While the content shows, its top-left corner is mapped to global screen coordinates; a
    // hidden window falls back to the stored Left and Top, which give the same content corner.
    const QPoint screen = window.Content()->isVisible() ? window.Content()->mapToGlobal(QPoint(0, 0))
                                                          : QPoint(window.Left(), window.Top());
    o["screenX"] = screen.x();
    o["screenY"] = screen.y();
    QJsonArray controls;
    for (const Control* c : window.Controls()) {
        // A fresh state for each control: a value holding none of bool, int or string, or an empty
        // listIndex or rows, comes out as JSON null below.
        ControlState state;
        c->Describe(state);
        QJsonObject j;
        j["name"] = ToQ(c->Name());
        j["class"] = ToQ(c->ClassName());
        // Top-level controls get null here, not an empty name.
        j["parent"] = c->Parent() ? QJsonValue(ToQ(c->Parent()->Name())) : QJsonValue();
        j["left"] = c->Left();
        j["top"] = c->Top();
        j["width"] = c->Width();
        j["height"] = c->Height();
        j["text"] = ToQ(state.text);
        j["enabled"] = c->Enabled();
        j["visible"] = c->Shown();
        if (const bool* b = std::get_if<bool>(&state.value))
            j["value"] = *b;
        else if (const int* i = std::get_if<int>(&state.value))
            j["value"] = *i;
        else if (const std::string* s = std::get_if<std::string>(&state.value))
            j["value"] = ToQ(*s);
        else
            j["value"] = QJsonValue();
        j["listIndex"] = state.listIndex ? QJsonValue(*state.listIndex) : QJsonValue();
        if (state.rows) {
            QJsonArray rows;
            for (const auto& r : *state.rows)
                rows.append(ToQ(r));
            j["rows"] = rows;
        } else {
            j["rows"] = QJsonValue();
        }
        controls.append(j);
    }
    o["controls"] = controls;
    // The compact form keeps the object on one line, as the one-record-per-line file needs.
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

void WindowDump::Record(const Window& window, const std::string& event)
{
    // An unset or empty variable turns the dump off.
    const char* path = std::getenv("CORVANTEL_UI_DUMP");
    if (!path || !*path)
        return;
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly))
        return;
    const std::string line = Line(window, event) + "\n";
    // QFile closes on leaving scope, so each record is written out before Record returns.
    file.write(line.data(), qint64(line.size()));
}

}  // namespace ui
