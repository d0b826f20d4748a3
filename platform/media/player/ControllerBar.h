#pragma once
#include <QWidget>

#include <functional>

class QSlider;
class QToolButton;

namespace media {

// The controller bar under a movie player's picture: play/pause, the
// position slider, the step buttons and the speaker with its volume slider.
// It only shows state and reports the user's actions; the player decides.
class ControllerBar final : public QWidget {
public:
    static constexpr int kHeight = 16;

    explicit ControllerBar(QWidget* parent);

    void setPlaying(bool playing);
    void setDuration(double seconds);
    void setPosition(double seconds);
    void setSpeakerVisible(bool visible);
    void setStepButtonsVisible(bool visible);

    std::function<void()> playPressed;      // toggles play and pause
    std::function<void(int)> stepPressed;   // -1 back, +1 forward
    std::function<void(double)> positionDragged;
    std::function<void(double)> volumeChanged;  // 0 .. 1

private:
    QToolButton* playButton_;
    QToolButton* backButton_;
    QToolButton* forwardButton_;
    QSlider* positionSlider_;
    QToolButton* speakerButton_;
    QSlider* volumeSlider_;
    double duration_ = 0;
};

} // namespace media
