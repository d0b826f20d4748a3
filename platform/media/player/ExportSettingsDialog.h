// The exporter's settings dialog: video pass-through or an encoder with
// frame size, frame rate and quality or bit rate; sound pass-through or an
// encoder with sample rate and channels. Only the parts the format can hold
// are shown.
#pragma once

#include "platform/media/codec/ExportComponent.h"
#include "platform/media/codec/ExportSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QSlider;
class QSpinBox;

namespace media {

class Movie;

class ExportSettingsDialog : public QDialog {
    Q_OBJECT
public:
    ExportSettingsDialog(const ExportComponent& component, const Movie& sample, const ExportSettings& settings,
                         QWidget* parent = nullptr);

    // The settings as the controls show them.
    ExportSettings Settings() const;

private:
    void UpdateEnabled();

    ExportSettings initial_;
    QGroupBox* video_ = nullptr;
    QCheckBox* videoPassThrough_ = nullptr;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QDoubleSpinBox* frameRate_ = nullptr;
    QSlider* quality_ = nullptr;
    QSpinBox* videoBitRate_ = nullptr;
    QGroupBox* audio_ = nullptr;
    QCheckBox* audioPassThrough_ = nullptr;
    QComboBox* sampleRate_ = nullptr;
    QComboBox* channels_ = nullptr;
    bool fixedFrame_ = false;
};

} // namespace media
