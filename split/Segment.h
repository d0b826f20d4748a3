// One clip of the split window's clip list: where it starts and ends in the
// movie, in seconds. Nothing checks that the end lies after the start or
// that the times lie within the movie.
#pragma once

class Segment {
public:
    Segment(double start, double end);

    double getStart() const;
    double getEnd() const;
    void setStart(double seconds);
    void setEnd(double seconds);
    // The end minus the start; negative for a clip marked end before start.
    double getDuration() const;

private:
    double startPos;
    double endPos;
};
