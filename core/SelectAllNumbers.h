// A digits-only field that serves Edit > Select All while it has the focus.
#pragma once

#include "core/NumberField.h"

class SelectAllNumbers : public NumberField {
public:
    // Registers _EditSelectAll_Action for the menu item EditSelectAll; the
    // menus route the command here while this field has the focus.
    SelectAllNumbers();

    std::string ClassName() const override { return "SelectAllNumbers"; }

    // Enables EditSelectAll while the field holds text; leaves it as it is
    // when the field is empty.
    void Event_EnableMenuItems() override;

    // Selects the whole text. Returns false.
    bool _EditSelectAll_Action();
};
