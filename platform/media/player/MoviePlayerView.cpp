#include "platform/media/player/MoviePlayerView.h"

#include "platform/media/codec/Rounding.h"
#include "platform/media/player/ControllerBar.h"
#include "platform/media/player/PlayerDecoder.h"
#include "platform/media/player/SoundOutput.h"
#include "platform/media/source/MediaIndex.h"
#include "platform/media/source/Movie.h"
#include "platform/ui/Clock.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace media {

namespace {

constexpr std::size_t kQueuedFrames = 12;
// How long setting the position waits for the new picture before returning;
// a picture that takes longer is shown when it comes.
constexpr auto kSeekWait = std::chrono::milliseconds(100);
// Playing past the end waits this long for the last pictures of a decoder
// that fell behind.
constexpr double kEndGrace = 0.5;
// The sound output leads the clock only while it has sound to play.
constexpr double kSoundLead = 0.05;
// Playing holds the clock at most this long for the first picture after a
// seek, so playback does not begin by dropping the pictures it waits for.
constexpr int64_t kPrerollLimitMicros = 1'000'000;

QRectF fitted(const QRect& area, double aspect)
{
    if (area.isEmpty() || aspect <= 0)
        return QRectF(area);
    double width = area.width(), height = area.width() / aspect;
    if (height > area.height()) {
        height = area.height();
        width = height * aspect;
    }
    return QRectF(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height);
}

} // namespace

MoviePlayerView::MoviePlayerView(QWidget* parent) : QWidget(parent), queue_(kQueuedFrames)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    queue_.setArrivalListener([this, posted = wakePosted_] {
        if (!posted->exchange(true))
            QMetaObject::invokeMethod(this, [this] {
                wakePosted_->store(false);
                framesArrived();
            }, Qt::QueuedConnection);
    });

    bar_ = new ControllerBar(this);
    bar_->hide();
    bar_->playPressed = [this] { playing_ ? stop() : play(); };
    bar_->stepPressed = [this](int direction) { step(direction); };
    bar_->positionDragged = [this](double seconds) { scrubTo(seconds); };
    bar_->volumeChanged = [this](double volume) { setVolume(volume); };
}

MoviePlayerView::~MoviePlayerView()
{
    timer_.stop();
    // The decoder thread ends before the queues and this widget go.
    queue_.setArrivalListener(nullptr);
    closeMovie();
}

void MoviePlayerView::closeMovie()
{
    queue_.setSpaceListener(nullptr);
    if (sound_)
        sound_->queue().setSpaceListener(nullptr);
    decoder_.reset();
    sound_.reset();
}

namespace {

// The file a player's decoder plays of a movie: an edited movie plays from
// its first source file. Null when the movie has none.
std::shared_ptr<const MediaIndex> PlayedSource(const Movie& movie)
{
    const auto timeline = movie.Timeline();
    return timeline.empty() ? nullptr : timeline.front().source;
}

// Whether a decoder opened for `playing` plays `movie` as it is: the same
// file from the same stream time 0, with the same pictures and sound.
bool PlayedAlike(const Movie& playing, const Movie& movie)
{
    const auto a = PlayedSource(playing), b = PlayedSource(movie);
    return a && b && a->path == b->path && a->origin == b->origin && playing.HasVideo() == movie.HasVideo() &&
           playing.HasAudio() == movie.HasAudio();
}

} // namespace

void MoviePlayerView::setMovie(std::shared_ptr<Movie> movie)
{
    stop();
    closeMovie();
    queue_.restart();
    shown_.reset();
    awaitingSeek_ = false;
    snapToFrame_ = false;
    movie_ = std::move(movie);
    position_ = 0;
    duration_ = 0;
    frameDuration_ = 0;
    clock_.setPosition(0);

    if (movie_) {
        duration_ = std::max(0.0, movie_->Duration());
        const auto source = PlayedSource(*movie_);
        if (source && movie_->HasAudio())
            sound_ = SoundOutput::create();
        if (source)
            decoder_ = PlayerDecoder::open(*source, queue_, sound_ ? &sound_->queue() : nullptr,
                                           sound_ ? sound_->format() : PlayerAudioFormat{});
        if (decoder_) {
            frameDuration_ = decoder_->info().frameDuration;
            queue_.setSpaceListener(decoder_->waker());
            if (sound_) {
                sound_->queue().setSpaceListener(decoder_->waker());
                sound_->setVolume(volume_);
            }
            updateDisplaySize();
            requestSeek(0);
        } else {
            sound_.reset();
        }
    }
    updateBar();
    update();
}

void MoviePlayerView::updateMovie(std::shared_ptr<Movie> movie)
{
    if (!movie_ || !movie || !decoder_ || !PlayedAlike(*movie_, *movie)) {
        setMovie(std::move(movie));
        return;
    }
    movie_ = std::move(movie);
    duration_ = std::max(0.0, movie_->Duration());
    updateBar();
    update();
}

double MoviePlayerView::position() const
{
    if (!playing_)
        return position_;
    return std::clamp(clock_.position(), 0.0, duration_);
}

uint64_t MoviePlayerView::requestSeek(double position, bool scrub)
{
    const uint64_t serial = queue_.restart();
    awaitingSeek_ = true;
    if (sound_)
        sound_->flush();
    decoder_->seek(position, serial, scrub);
    if (playing_) {
        // Hold the clock until the new picture is there.
        clock_.stop();
        clock_.setPosition(position);
        if (decoder_->info().hasVideo) {
            prerolling_ = true;
            prerollStart_ = ui::Microseconds();
        } else {
            startClock();
        }
    }
    return serial;
}

void MoviePlayerView::startClock()
{
    prerolling_ = false;
    clock_.start(clock_.position());
    if (sound_)
        sound_->start();
}

double MoviePlayerView::shownTime() const
{
    if (playing_ && shown_ && !shown_->interim && shownSerial_ == queue_.serial())
        return std::clamp(shown_->time, 0.0, duration_);
    // Stopped, the picture is the frame at the position (or soon will be),
    // which started at or before it.
    if (!playing_ && movie_)
        return std::clamp(movie_->FrameStartAt(position_), 0.0, duration_);
    return position();
}

void MoviePlayerView::setPosition(double seconds)
{
    moveTo(seconds, false);
}

void MoviePlayerView::scrubTo(double seconds)
{
    moveTo(seconds, true);
}

void MoviePlayerView::moveTo(double seconds, bool scrub)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    const double target = std::clamp(seconds, 0.0, duration_);
    position_ = target;
    clock_.setPosition(target);
    if (!decoder_) {
        updateBar();
        return;
    }
    // Stepping forward while stopped: the picture is often queued already.
    if (!playing_ && !awaitingSeek_ && shown_ && shownSerial_ == queue_.serial() && target >= shown_->time) {
        bool known = false;
        VideoFramePtr frame = queue_.takeCovering(target, known);
        if (known) {
            if (sound_)
                sound_->queue().discardBefore(target);
            if (frame)
                showFrame(std::move(frame));
            snapToFrame_ = false;
            updateBar();
            return;
        }
    }
    const uint64_t serial = requestSeek(target, scrub);
    if (!playing_ && queue_.waitFor(serial, kSeekWait))
        framesArrived();
    updateBar();
}

void MoviePlayerView::play()
{
    if (playing_ || !decoder_)
        return;
    if (position_ >= duration_)
        setPosition(0);
    snapToFrame_ = false;
    playing_ = true;
    clock_.setPosition(position_);
    if (awaitingSeek_ && decoder_->info().hasVideo) {
        prerolling_ = true;
        prerollStart_ = ui::Microseconds();
    } else {
        startClock();
    }
    bar_->setPlaying(true);
    if (playStarted)
        playStarted();
    if (playing_)
        tick();
}

void MoviePlayerView::stop()
{
    if (!playing_)
        return;
    position_ = std::clamp(clock_.position(), 0.0, duration_);
    clock_.stop();
    playing_ = false;
    prerolling_ = false;
    timer_.stop();
    if (sound_)
        sound_->pause();
    if (VideoFramePtr frame = queue_.takeDue(position_))
        showFrame(std::move(frame));
    bar_->setPlaying(false);
    updateBar();
    if (playStopped)
        playStopped();
}

void MoviePlayerView::step(int direction)
{
    if (!decoder_ || direction == 0)
        return;
    stop();
    const double frame = frameDuration_ > 0 ? frameDuration_ : 1.0 / 25;
    const double base = shown_ ? shown_->time : position_;
    // A hundredth of a frame keeps the target clear of rounding at the
    // neighbouring picture's time.
    const double target = direction > 0 ? base + frame * 1.01 : base - frame * 0.99;
    if (target > duration_ || (target < 0 && base <= 0))
        return;
    snapToFrame_ = true;
    setPosition(target);
}

void MoviePlayerView::framesArrived()
{
    if (playing_) {
        tick();
        return;
    }
    // A scrub's stand-in shows until the exact picture comes after it.
    while (awaitingSeek_) {
        if (VideoFramePtr frame = queue_.takeFront()) {
            showFrame(std::move(frame));
        } else {
            if (queue_.atEnd())
                awaitingSeek_ = false;
            break;
        }
    }
}

void MoviePlayerView::tick()
{
    if (!playing_)
        return;
    if (prerolling_) {
        // A scrub's stand-in shows while the clock waits for the exact picture.
        if (VideoFramePtr standIn = queue_.takeInterim())
            showFrame(std::move(standIn));
        const bool ready = queue_.nextTime() || queue_.atEnd();
        if (!ready && ui::Microseconds() - prerollStart_ < kPrerollLimitMicros) {
            timer_.start(10);
            return;
        }
        startClock();
    }
    if (sound_ && sound_->queue().bufferedSeconds() > kSoundLead)
        if (const auto heard = sound_->heardTime())
            clock_.follow(*heard);
    const double now = clock_.position();
    if (VideoFramePtr frame = queue_.takeDue(now))
        showFrame(std::move(frame));
    if (now >= duration_) {
        const bool pictureDone = !decoder_->info().hasVideo || queue_.atEnd();
        if (pictureDone || now >= duration_ + kEndGrace) {
            finishAtEnd();
            return;
        }
    }
    double wait = 0.1;  // a new picture wakes the widget anyway
    if (const auto next = queue_.nextTime())
        wait = std::min(wait, *next - now);
    if (now < duration_)
        wait = std::min(wait, duration_ - now);
    timer_.start(std::max(1, CeilToInt(wait * 1000)));
    bar_->setPosition(now);
}

void MoviePlayerView::finishAtEnd()
{
    position_ = duration_;
    clock_.stop();
    clock_.setPosition(duration_);
    playing_ = false;
    prerolling_ = false;
    timer_.stop();
    if (sound_)
        sound_->pause();
    if (VideoFramePtr frame = queue_.takeDue(duration_ + kEndGrace))
        showFrame(std::move(frame));
    // A decoder that fell behind has not delivered the last picture yet:
    // ask for it, so the player rests on the movie's end.
    if (decoder_->info().hasVideo && !queue_.atEnd())
        requestSeek(duration_);
    bar_->setPlaying(false);
    updateBar();
    if (playStopped)
        playStopped();
}

void MoviePlayerView::showFrame(VideoFramePtr frame)
{
    shown_ = std::move(frame);
    shownSerial_ = queue_.serial();
    if (shown_->interim) {
        update();
        return;
    }
    awaitingSeek_ = false;
    if (snapToFrame_ && !playing_) {
        position_ = std::clamp(shown_->time, 0.0, duration_);
        snapToFrame_ = false;
        updateBar();
    }
    update();
}

void MoviePlayerView::updateBar()
{
    bar_->setDuration(duration_);
    bar_->setPosition(position());
}

void MoviePlayerView::setBorder(bool border)
{
    border_ = border;
    layoutBar();
    updateDisplaySize();
    update();
}

void MoviePlayerView::setControllerVisible(bool visible)
{
    bar_->setVisible(visible);
    layoutBar();
    updateDisplaySize();
    update();
}

bool MoviePlayerView::controllerVisible() const
{
    return !bar_->isHidden();
}

void MoviePlayerView::setBarRoomKept(bool kept)
{
    barRoomKept_ = kept;
    updateDisplaySize();
    update();
}

void MoviePlayerView::setSpeakerVisible(bool visible)
{
    bar_->setSpeakerVisible(visible);
}

void MoviePlayerView::setStepButtonsVisible(bool visible)
{
    bar_->setStepButtonsVisible(visible);
}

void MoviePlayerView::setVolume(double volume)
{
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (sound_)
        sound_->setVolume(volume_);
}

QRect MoviePlayerView::videoRect() const
{
    QRect area = rect();
    if (border_)
        area.adjust(1, 1, -1, -1);
    if (controllerVisible() || barRoomKept_)
        area.setBottom(area.bottom() - ControllerBar::kHeight);
    return area;
}

void MoviePlayerView::layoutBar()
{
    const int inset = border_ ? 1 : 0;
    bar_->setGeometry(inset, height() - inset - ControllerBar::kHeight, std::max(0, width() - 2 * inset),
                      ControllerBar::kHeight);
}

void MoviePlayerView::updateDisplaySize()
{
    if (!decoder_)
        return;
    const QRect area = videoRect();
    const double scale = devicePixelRatioF();
    const int width = std::max(0, int(std::ceil(area.width() * scale)));
    const int height = std::max(0, int(std::ceil(area.height() * scale)));
    decoder_->setDisplaySize(width, height);
    // A still picture made for a smaller player is made again at the new size.
    if (!playing_ && !awaitingSeek_ && shown_ && movie_) {
        const QRectF shownArea = fitted(area, shown_->aspect);
        const bool sharper = shown_->ShownWidth() + 1 < shownArea.width() * scale &&
                             shown_->ShownWidth() + 1 < movie_->MovieWidth() &&
                             shown_->ShownHeight() + 1 < movie_->MovieHeight();
        if (sharper)
            requestSeek(position_);
    }
}

void MoviePlayerView::resizeEvent(QResizeEvent*)
{
    layoutBar();
    updateDisplaySize();
}

void MoviePlayerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QRect area = videoRect();
    if (shown_ && !area.isEmpty()) {
        const QImage image(shown_->Pixels(), shown_->width, shown_->height, shown_->stride,
                           QImage::Format_RGB32);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF target = fitted(area, shown_->aspect);
        if (shown_->rotation == 0) {
            painter.drawImage(target, image);
        } else {
            // Drawn turned about the centre of where it shows upright.
            painter.save();
            painter.translate(target.center());
            painter.rotate(shown_->rotation);
            const QSizeF size = shown_->rotation % 180 ? target.size().transposed() : target.size();
            painter.drawImage(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), image);
            painter.restore();
        }
    }
    if (border_) {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

} // namespace media
