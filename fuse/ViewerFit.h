// Where the fuse window's viewer stands for a movie of a given frame size.
//
// The viewer is fitted into the box 320 x 240 whose top-left corner is
// (316, 223) in window coordinates, keeping the movie's aspect ratio, and
// centred in it. A frame narrower and lower than the box keeps its own size.
// Every conversion to a whole pixel discards the fraction.
#pragma once

struct ViewerFit {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The viewer's frame for a movie movieWidth x movieHeight pixels. A movie
// without a picture (0 x 0) gets an empty frame in the middle of the box.
ViewerFit FitViewer(int movieWidth, int movieHeight);
