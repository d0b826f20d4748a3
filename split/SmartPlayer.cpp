/*
 * Adds position reports to the movie player: a timer made at Open ticks while the movie plays, and
 * each tick and each stop raise PositionUpdate.
 */
#include "split/SmartPlayer.h"

SmartPlayer::SmartPlayer() = default;

SmartPlayer::~SmartPlayer() = default;

void SmartPlayer::Event_Open()
{
    // The timer exists only from Open on, hence the null checks in Play and Stop.
    updateTimer = std::make_unique<PositionTimer>();
    updateTimer->SetPeriod(100);
    updateTimer->SetMoviePlayer(*this);
    media::MoviePlayer::Event_Open();
}

void SmartPlayer::Event_Play()
{
    isPlaying = true;
    if (updateTimer)
        updateTimer->SetMode(ui::Timer::ModeMultiple);
}

void SmartPlayer::Event_Stop()
{
    isPlaying = false;
    if (updateTimer)
        updateTimer->SetMode(ui::Timer::ModeOff);
    PositionUpdate.Raise(Position());
}

void SmartPlayer::UpdatePosition()
{
    PositionUpdate.Raise(Position());
}
