#pragma once
#include "platform/media/player/FrameQueue.h"
#include "platform/media/player/PlaybackClock.h"

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

namespace media {

class ControllerBar;
class Movie;
class PlayerDecoder;
class SoundOutput;

// The widget that plays a movie: it shows the movie's picture at the
// position, scaled to fit and keeping its aspect ratio, plays it at its own
// rate with its sound on the system's output (silently, with the same
// timing, when there is none), and optionally draws a border and the
// controller bar.
//
// Decoding runs on the decoder thread (PlayerDecoder); pictures come back
// through a small queue and a queued wake-up, and the widget shows the
// latest one that is due by the playback clock. Everything else runs on the
// GUI thread.
class MoviePlayerView final : public QWidget {
public:
    explicit MoviePlayerView(QWidget* parent = nullptr);
    ~MoviePlayerView() override;

    // The movie shown; null clears the player. A playing movie is stopped
    // first (with its stop report). The new one shows its first picture.
    void setMovie(std::shared_ptr<Movie> movie);
    // See MoviePlayer::UpdateMovie.
    void updateMovie(std::shared_ptr<Movie> movie);
    const std::shared_ptr<Movie>& movie() const { return movie_; }

    // Seconds; 0 without a movie.
    double duration() const { return duration_; }
    // Seconds, within 0 .. duration(). Setting it shows the picture at that
    // time (the exact frame, not the nearest key frame); playing goes on
    // from there.
    double position() const;
    void setPosition(double seconds);
    // Sets the position as setPosition does, for a pointer dragging over the
    // movie: the nearest earlier picture that comes quickly (at worst the
    // key frame's) shows at once, the exact one follows unless the pointer
    // has moved on.
    void scrubTo(double seconds);
    // The time of the picture on the screen while playing (the clock runs
    // on between pictures and ahead of a decoder that falls behind);
    // stopped, the start of the frame at the position, which a position
    // between two frame starts does not fall on.
    double shownTime() const;

    // Plays from the position (from the start when at the end) until stop()
    // or the end of the movie. Without a movie nothing happens.
    void play();
    void stop();
    bool isPlaying() const { return playing_; }

    void setBorder(bool border);
    bool border() const { return border_; }
    void setControllerVisible(bool visible);
    bool controllerVisible() const;
    // Keeps the controller bar's strip at the bottom out of the picture
    // while the bar is hidden: the picture fills the place above it, as in
    // a window laid out for a player that counts the bar in its height.
    void setBarRoomKept(bool kept);
    void setSpeakerVisible(bool visible);
    void setStepButtonsVisible(bool visible);
    void setVolume(double volume);  // 0 .. 1

    // Steps one frame back (-1) or forward (+1), stopping play first.
    void step(int direction);

    // The picture on show, null before any.
    VideoFramePtr shownFrame() const { return shown_; }
    // Whether the movie's sound goes to a sound output device.
    bool hasSoundOutput() const { return sound_ != nullptr; }

    // Raised after playing started and after it stopped (also at the end).
    std::function<void()> playStarted;
    std::function<void()> playStopped;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect videoRect() const;
    void layoutBar();
    void updateDisplaySize();
    void closeMovie();
    void moveTo(double seconds, bool scrub);
    uint64_t requestSeek(double position, bool scrub = false);
    void framesArrived();
    void tick();
    void startClock();
    void finishAtEnd();
    void showFrame(VideoFramePtr frame);
    void updateBar();

    PlaybackClock clock_;
    FrameQueue queue_;
    std::shared_ptr<Movie> movie_;
    std::unique_ptr<SoundOutput> sound_;
    std::unique_ptr<PlayerDecoder> decoder_;  // after the queues it fills

    VideoFramePtr shown_;
    uint64_t shownSerial_ = 0;
    double position_ = 0;  // while stopped
    double duration_ = 0;
    double frameDuration_ = 0;
    bool playing_ = false;
    bool awaitingSeek_ = false;  // the exact picture of the last seek has not come yet
    bool prerolling_ = false;    // playing, the clock held until that picture comes
    int64_t prerollStart_ = 0;
    bool snapToFrame_ = false;   // a step: the position becomes the picture's time
    bool border_ = false;
    bool barRoomKept_ = false;
    double volume_ = 1;
    ControllerBar* bar_ = nullptr;
    QTimer timer_;
    std::shared_ptr<std::atomic<bool>> wakePosted_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace media
