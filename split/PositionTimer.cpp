/*
 * Each tick forwards to the player set beforehand; until one is set, ticks do nothing.
 */
#include "split/PositionTimer.h"

#include "split/SmartPlayer.h"

void PositionTimer::SetMoviePlayer(SmartPlayer& player)
{
    myMoviePlayer = &player;
}

void PositionTimer::Event_Action()
{
    if (myMoviePlayer)
        myMoviePlayer->UpdatePosition();
}
