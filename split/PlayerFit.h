// Where the split window's preview player shows a movie: its picture fitted
// into a box 320 wide and 240 high at the movie's aspect ratio, centred in
// the box's width; the box starts at x 30 in the window. A picture smaller
// than the box keeps its own size.
#pragma once

struct PlayerFit {
    int left = 0;    // the player's left edge, window coordinates
    int width = 0;   // the picture's width
    int height = 0;  // the picture's height (the player adds 16 below it)
};

// For a movie whose picture is w x h pixels; 0 x 0 (sound only) gives a
// picture of no size in the box's middle.
PlayerFit FitPlayer(int w, int h);
