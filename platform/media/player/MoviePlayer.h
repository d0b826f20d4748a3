// The movie player control of a window: shows a movie's picture at its
// position, plays and stops it, with an optional border and controller bar.
//
// Play() and Stop() start and stop playing; the control reports what
// actually happens through its events "Play" (playing started) and "Stop"
// (playing stopped, also when the movie plays to its end). A subclass
// handles them by overriding Event_Play and Event_Stop. The work is done by
// its widget, MoviePlayerView.
#pragma once

#include "platform/ui/Control.h"

#include <memory>

template <typename T>
class QPointer;

namespace media {

class Movie;
class MoviePlayerView;

class MoviePlayer : public ui::Control {
public:
    MoviePlayer();
    ~MoviePlayer() override;

    std::string ClassName() const override { return "MoviePlayer"; }

    // The movie shown; null clears the player.
    std::shared_ptr<::media::Movie> Movie() const;
    void SetMovie(std::shared_ptr<::media::Movie> movie);
    // The movie shown, now read whole: the same file as Movie(), given while
    // its packets were being read (MovieLoad). The player keeps its
    // picture, position and playing, and takes the movie's duration and
    // frame starts; a movie of another file, or whose time line starts
    // elsewhere, is set as SetMovie sets it.
    void UpdateMovie(std::shared_ptr<::media::Movie> movie);
    // Seconds. Setting the position shows the exact frame at that time; it
    // is kept within 0 .. Duration().
    double Position() const;
    void SetPosition(double seconds);
    // Sets the position for a pointer dragging over the movie: a near
    // picture shows at once (at worst the key frame's before the time), the
    // exact one when the pointer rests.
    void Scrub(double seconds);
    // The time of the picture on the screen: while playing, of the picture
    // shown rather than of the clock; stopped, the start of the frame at
    // Position().
    double ShownTime() const;
    double Duration() const;

    void Play();
    void Stop();

    bool Border() const;
    void SetBorder(bool border);
    // The controller bar: play/pause, position slider, speaker, step buttons.
    bool Controller() const;
    void SetController(bool visible);
    // The picture keeps out of the controller bar's place at the bottom
    // also while the bar is hidden.
    void SetControllerRoom(bool kept);
    void SetSpeaker(bool visible);
    void SetStepButtons(bool visible);

    // The widget (null once the window has let it go).
    MoviePlayerView* View() const;

    ui::Event<void()> PlayEvent{this, "Play"};
    ui::Event<void()> StopEvent{this, "Stop"};
    virtual void Event_Play() { PlayEvent.Raise(); }
    virtual void Event_Stop() { StopEvent.Raise(); }

    void Describe(ui::ControlState& state) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    // Runs a report: directly inside a call from program code (its
    // exceptions go back to the caller), guarded when the toolkit drives it.
    void Report(void (MoviePlayer::*event)());

    // Never null; holds null itself once the widget is gone.
    std::unique_ptr<QPointer<MoviePlayerView>> view_;
    int calls_ = 0;  // depth of calls from program code
};

} // namespace media
