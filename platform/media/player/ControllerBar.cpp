/*
 * Builds the row of controls under the picture and turns widget signals into calls on the public
 * callbacks, each checked for being set before it is called. The position slider works in
 * `kSliderSteps` integer steps scaled by `duration_`, so `setDuration` must come before positions
 * map to times. `setPosition` writes the slider with signals blocked and leaves it alone while the
 * user drags, so the player's own updates never come back as drags.
 */
#include "platform/media/player/ControllerBar.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

namespace media {

namespace {

// A fine resolution keeps slider steps small: a one-hour movie gets 36 ms per step.
constexpr int kSliderSteps = 100000;

QToolButton* makeButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    // The icon is 4 pixels smaller than the button's height, leaving a margin.
    button->setFixedSize(ControllerBar::kHeight + 4, ControllerBar::kHeight);
    button->setIconSize(QSize(ControllerBar::kHeight - 4, ControllerBar::kHeight - 4));
    return button;
}

} // namespace

ControllerBar::ControllerBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("controllerBar");
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(1);

    speakerButton_ = makeButton(this, "speakerButton", QStyle::SP_MediaVolume);
    speakerButton_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(speakerButton_);
    // The volume slider gets no parent here; the menu's widget action takes it through
    // `setDefaultWidget`.
    volumeSlider_ = new QSlider(Qt::Vertical);
    volumeSlider_->setObjectName("volumeSlider");
    volumeSlider_->setRange(0, 100);
    volumeSlider_->setValue(100);
    volumeSlider_->setFixedHeight(80);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(volumeSlider_);
    menu->addAction(action);
    speakerButton_->setMenu(menu);
    // Hiding the menu arrow keeps the speaker button the same look as the others.
    speakerButton_->setStyleSheet("QToolButton::menu-indicator { image: none; }");

    playButton_ = makeButton(this, "playButton", QStyle::SP_MediaPlay);
    positionSlider_ = new QSlider(Qt::Horizontal, this);
    positionSlider_->setObjectName("positionSlider");
    positionSlider_->setRange(0, kSliderSteps);
    positionSlider_->setFocusPolicy(Qt::NoFocus);
    positionSlider_->setFixedHeight(kHeight);
    backButton_ = makeButton(this, "stepBackButton", QStyle::SP_MediaSeekBackward);
    forwardButton_ = makeButton(this, "stepForwardButton", QStyle::SP_MediaSeekForward);

    layout->addWidget(speakerButton_);
    layout->addWidget(playButton_);
    // Stretch factor 1 gives the position slider all the width left over by the fixed-size
    // buttons.
    layout->addWidget(positionSlider_, 1);
    layout->addWidget(backButton_);
    layout->addWidget(forwardButton_);

    connect(playButton_, &QToolButton::clicked, this, [this] {
        if (playPressed)
            playPressed();
    });
    connect(backButton_, &QToolButton::clicked, this, [this] {
        if (stepPressed)
            stepPressed(-1);
    });
    connect(forwardButton_, &QToolButton::clicked, this, [this] {
        if (stepPressed)
            stepPressed(1);
    });
    // Reports only while the user holds the thumb. Example: duration 120 s and value 25000 give 30
    // s.
    connect(positionSlider_, &QSlider::valueChanged, this, [this](int value) {
        if (positionDragged && positionSlider_->isSliderDown())
            positionDragged(duration_ * value / kSliderSteps);
    });
    // When `actionTriggered` fires, `sliderPosition` already holds the new position but `value`
    // does not yet. The slider-down test keeps drag moves from being reported twice.
    connect(positionSlider_, &QSlider::actionTriggered, this, [this](int) {
        // Page clicks on the groove move the slider without a drag.
        if (positionDragged && !positionSlider_->isSliderDown())
            positionDragged(duration_ * positionSlider_->sliderPosition() / kSliderSteps);
    });
    // The icon switches to muted at zero, and the 0..100 value is scaled to 0..1; for example 50
    // gives 0.5.
    connect(volumeSlider_, &QSlider::valueChanged, this, [this](int value) {
        speakerButton_->setIcon(style()->standardIcon(value == 0 ? QStyle::SP_MediaVolumeMuted
                                                                 : QStyle::SP_MediaVolume));
        if (volumeChanged)
            volumeChanged(value / 100.0);
    });
}

void ControllerBar::setPlaying(bool playing)
{
    playButton_->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
}

void ControllerBar::setDuration(double seconds)
{
    // Negative durations count as zero, which disables the slider because there is no time to map
    // steps to.
    duration_ = std::max(0.0, seconds);
    positionSlider_->setEnabled(duration_ > 0);
}

void ControllerBar::setPosition(double seconds)
{
    // Skipped while dragging so that playback updates don't pull the thumb from under the user.
    if (positionSlider_->isSliderDown())
        return;
    // Example: 30 s of 120 s gives 0.25 × 100000 = 25000. Values outside 0..1 are clamped, and a
    // zero duration gives 0 instead of dividing by zero.
    const int value = duration_ > 0 ? int(std::lround(std::clamp(seconds / duration_, 0.0, 1.0) * kSliderSteps)) : 0;
    const QSignalBlocker block(positionSlider_);
    positionSlider_->setValue(value);
}

void ControllerBar::setSpeakerVisible(bool visible)
{
    speakerButton_->setVisible(visible);
}

void ControllerBar::setStepButtonsVisible(bool visible)
{
    backButton_->setVisible(visible);
    forwardButton_->setVisible(visible);
}

} // namespace media
