#include "platform/ui/SerialUpdate.h"

namespace ui {

bool SerialUpdate::Run(const std::function<bool()>& pass)
{
    if (running_) {
        again_ = true;
        return false;
    }
    // Reset also when a pass throws, so the update is not stuck.
    struct Running {
        explicit Running(SerialUpdate& u) : update(u) { update.running_ = true; }
        ~Running()
        {
            update.running_ = false;
            update.again_ = false;
        }
        SerialUpdate& update;
    } running(*this);
    do {
        again_ = false;
        if (!pass())
            break;
    } while (again_);
    return true;
}

} // namespace ui
