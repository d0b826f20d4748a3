#pragma once

#include "platform/ui/Control.h"

namespace ui {

// A horizontal or vertical rule (vertical when higher than wide).
class Separator : public Control {
public:
    std::string ClassName() const override { return "Separator"; }

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void PlaceWidget() override;
};

}  // namespace ui
