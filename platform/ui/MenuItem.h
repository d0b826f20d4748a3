// The menu model: a tree of items shared by every window that shows it.
//
// Items are found by name, and commands are routed by the item's name
// (see Application). The model is plain data; each window builds its own
// Qt menu bar from it and follows changes of Enabled when the menus are
// updated.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui {

class MenuItem {
public:
    enum class Kind { Normal, Quit, Prefs, About };

    explicit MenuItem(std::string name = {}, std::string text = {}, std::string shortcut = {});
    virtual ~MenuItem() = default;
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // "-" makes a separator line; "&File" keeps its mnemonic.
    const std::string& Text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    bool IsSeparator() const { return text_ == "-"; }
    // In the notation "Cmd+Shift+S" (Cmd is the Control key here); empty:
    // no shortcut.
    const std::string& KeyboardShortcut() const { return shortcut_; }
    void SetKeyboardShortcut(std::string shortcut) { shortcut_ = std::move(shortcut); }
    // The shortcut in Qt's notation ("Ctrl+Shift+S").
    std::string QtShortcut() const;

    bool AutoEnable() const { return autoEnable_; }
    void SetAutoEnable(bool on) { autoEnable_ = on; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }
    void Enable() { enabled_ = true; }
    void Disable() { enabled_ = false; }

    virtual Kind ItemKind() const { return Kind::Normal; }

    // Appends `item` as the last child (a menu's item, or a menu of a bar).
    MenuItem& Append(std::shared_ptr<MenuItem> item);
    size_t Count() const { return children_.size(); }
    MenuItem& Item(size_t index) const { return *children_.at(index); }
    // The direct child of that name, or nullptr.
    MenuItem* Child(const std::string& name) const;
    // This item or any item below it with that name (depth first), or nullptr.
    MenuItem* Find(const std::string& name);
    MenuItem* Parent() const { return parent_; }

private:
    std::string name_;
    std::string text_;
    std::string shortcut_;
    bool autoEnable_ = true;
    bool enabled_ = true;
    MenuItem* parent_ = nullptr;
    std::vector<std::shared_ptr<MenuItem>> children_;
};

// The application's Quit command (the framework handles it).
class QuitMenuItem : public MenuItem {
public:
    using MenuItem::MenuItem;
    Kind ItemKind() const override { return Kind::Quit; }
};

// The Preferences command.
class PrefsMenuItem : public MenuItem {
public:
    using MenuItem::MenuItem;
    Kind ItemKind() const override { return Kind::Prefs; }
};

// The About command.
class AppleMenuItem : public MenuItem {
public:
    using MenuItem::MenuItem;
    Kind ItemKind() const override { return Kind::About; }
};

// The root of a menu tree; its children are the menus.
class MenuBar : public MenuItem {
public:
    MenuBar() = default;
};

}  // namespace ui
