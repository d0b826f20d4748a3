/*
 * Presents a `MoviePlayerView` through program-facing methods, each forwarding to the view when it
 * exists and otherwise returning a neutral default. The view is held through a `QPointer`, so
 * `View()` turns null once Qt destroys the widget. The view's play-start and play-stop callbacks
 * go to `Report`. `Report` runs the event directly while a program call counted by `CallScope` is
 * in progress, and otherwise through `FromUser`.
 */
#include "platform/media/player/MoviePlayer.h"

#include "platform/media/player/MoviePlayerView.h"
#include "platform/media/source/Movie.h"

#include <QPointer>

namespace media {

namespace {

// Counts a call from program code for the time it runs.
struct CallScope {
    // The count is lowered when the scope ends, including when the call throws.
    explicit CallScope(int& depth) : depth_(depth) { ++depth_; }
    ~CallScope() { --depth_; }
    int& depth_;
};

} // namespace

MoviePlayer::MoviePlayer() : view_(std::make_unique<QPointer<MoviePlayerView>>()) {}

MoviePlayerView* MoviePlayer::View() const { return view_->data(); }

MoviePlayer::~MoviePlayer()
{
    // The callbacks capture `this`, and the widget can outlive the player, so they are cleared
    // here.
    if (View()) {
        View()->playStarted = nullptr;
        View()->playStopped = nullptr;
    }
}

QWidget* MoviePlayer::CreateWidget(QWidget* parent)
{
    *view_ = new MoviePlayerView(parent);
    // The view calls these when playback starts or stops.
    View()->playStarted = [this] { Report(&MoviePlayer::Event_Play); };
    View()->playStopped = [this] { Report(&MoviePlayer::Event_Stop); };
    return View();
}

void MoviePlayer::Report(void (MoviePlayer::*event)())
{
    // No events are reported while designing.
    if (Designing())
        return;
    // A start or stop caused by `Play`, `Stop`, `SetMovie` or `UpdateMovie` runs its event
    // directly; one with no such call in progress goes through `FromUser`.
    if (calls_ > 0)
        (this->*event)();
    else
        FromUser([this, event] { (this->*event)(); });
}

std::shared_ptr<::media::Movie> MoviePlayer::Movie() const
{
    return View() ? View()->movie() : nullptr;
}

void MoviePlayer::SetMovie(std::shared_ptr<::media::Movie> movie)
{
    CallScope scope(calls_);
    if (View())
        View()->setMovie(std::move(movie));
}

void MoviePlayer::UpdateMovie(std::shared_ptr<::media::Movie> movie)
{
    CallScope scope(calls_);
    if (View())
        View()->updateMovie(std::move(movie));
}

double MoviePlayer::Position() const
{
    return View() ? View()->position() : 0;
}

void MoviePlayer::SetPosition(double seconds)
{
    // `SetPosition` and `Scrub` are not counted, so any play event they cause goes through
    // `FromUser`.
    if (View())
        View()->setPosition(seconds);
}

void MoviePlayer::Scrub(double seconds)
{
    if (View())
        View()->scrubTo(seconds);
}

double MoviePlayer::ShownTime() const
{
    return View() ? View()->shownTime() : 0;
}

double MoviePlayer::Duration() const
{
    return View() ? View()->duration() : 0;
}

void MoviePlayer::Play()
{
    CallScope scope(calls_);
    if (View())
        View()->play();
}

void MoviePlayer::Stop()
{
    CallScope scope(calls_);
    if (View())
        View()->stop();
}

bool MoviePlayer::Border() const
{
    return View() && View()->border();
}

void MoviePlayer::SetBorder(bool border)
{
    if (View())
        View()->setBorder(border);
}

bool MoviePlayer::Controller() const
{
    return View() && View()->controllerVisible();
}

void MoviePlayer::SetController(bool visible)
{
    if (View())
        View()->setControllerVisible(visible);
}

void MoviePlayer::SetControllerRoom(bool kept)
{
    if (View())
        View()->setBarRoomKept(kept);
}

void MoviePlayer::SetSpeaker(bool visible)
{
    if (View())
        View()->setSpeakerVisible(visible);
}

void MoviePlayer::SetStepButtons(bool visible)
{
    if (View())
        View()->setStepButtonsVisible(visible);
}

void MoviePlayer::Describe(ui::ControlState& state) const
{
    const auto movie = Movie();
    // With no movie the text is empty, and `value` is true only while the view is playing.
    state.text = movie ? movie->Path() : std::string();
    state.value = View() && View()->isPlaying();
}

} // namespace media
