// The split window's movie player: it knows whether the movie plays and,
// while it plays, reports its position every 100 ms through PositionUpdate,
// and once more when playing stops.
//
// Event loop thread only; the ticks come from PositionTimer on that thread.
#pragma once

#include "platform/media/player/MoviePlayer.h"
#include "split/PositionTimer.h"

#include <memory>

class SmartPlayer : public media::MoviePlayer {
public:
    SmartPlayer();
    ~SmartPlayer() override;

    std::string ClassName() const override { return "SmartPlayer"; }

    // True from the player's Play event to its Stop event.
    bool isPlaying = false;

    // Raises PositionUpdate with the player's position.
    void UpdatePosition();

    // The position in seconds.
    ui::Event<void(double)> PositionUpdate{this, "PositionUpdate"};

    void Event_Open() override;
    void Event_Play() override;
    void Event_Stop() override;

private:
    // Made when the control opens; the player owns it.
    std::unique_ptr<PositionTimer> updateTimer;
};
