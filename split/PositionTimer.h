// The timer behind the split window player's position reports: each tick
// asks the player to report where it is.
#pragma once

#include "platform/ui/Timer.h"

class SmartPlayer;

class PositionTimer : public ui::Timer {
public:
    // The player to ask; it owns this timer and outlives it, so the
    // reference back is not owning.
    void SetMoviePlayer(SmartPlayer& player);

protected:
    void Event_Action() override;

private:
    SmartPlayer* myMoviePlayer = nullptr;
};
