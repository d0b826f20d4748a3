// An edit field that takes only digits and the editing keys from the
// keyboard. Text that arrives by pasting or from the program is not
// filtered.
#pragma once

#include "platform/ui/EditField.h"

#include <string>

class NumberField : public ui::EditField {
public:
    std::string ClassName() const override { return "NumberField"; }

    // Lets in the digits 0 to 9, backspace (8), return (13) and delete (127);
    // swallows every other key (true), tab and the arrow keys included.
    bool Event_KeyDown(const std::string& key) override;
};
