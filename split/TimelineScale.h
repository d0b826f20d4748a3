// The timeline's mapping between movie time and pixels. The bar is 320
// pixels wide and starts at x 6 of the timeline; every place is computed
// from the fraction time / duration, taken as 0 while the duration is not
// above 0 (no movie). Converting to an integer discards the fraction.
#pragma once

#include <cstdint>
#include <vector>

namespace timeline {

inline constexpr int kBarLeft = 6;
inline constexpr int kBarWidth = 320;

// The fraction of the movie that `seconds` lies at (0 without a duration).
double Fraction(double seconds, double duration);

// Left edge of the position indicator: Floor(f * 320), and the movie's end
// (320) at 319.
int IndicatorPixel(double seconds, double duration);
// Left edges of the start and stop point markers: the start marker ends
// where the point lies on the bar, the stop marker begins there (each moved
// by its own picture's width).
int StartMarkerPixel(double seconds, double duration, int startPictureWidth);
int EndMarkerPixel(double seconds, double duration, int endPictureWidth);
// Left edge of a cut marker between two segments: f * 320 + 2.
int CutMarkerPixel(double seconds, double duration);
// Left edges of a clip's start and end markers in clip-list mode.
int ClipStartPixel(double seconds, double duration, int startPictureWidth);
int ClipEndPixel(double seconds, double duration);

// Cut markers closer than a pixel draw over each other: of cuts at
// ascending times, the row shows the first at each pixel. These give those
// cuts, so the markers a timeline builds are bounded by its width, not by
// the count of cuts.
// Of `count` cuts at first + step * i (i from 0), found pixel by pixel: the
// work too grows with the pixels, not the count.
std::vector<double> EvenCutsShown(double first, double step, std::int64_t count, double duration);
// Collects ascending cut times one by one, keeping the first at each pixel.
class ShownCuts {
public:
    explicit ShownCuts(double duration) : duration_(duration) {}
    void Add(double seconds);
    const std::vector<double>& Times() const { return times_; }

private:
    double duration_;
    std::vector<double> times_;
    int lastPixel_ = 0;
};

// The time at x while scrubbing: x - 6 kept within the bar, as its share of
// the duration.
double TimeAtPixel(int x, double duration);

// `seconds` kept within 0 .. duration (0 when it is not a number).
double ClampToMovie(double seconds, double duration);

} // namespace timeline
