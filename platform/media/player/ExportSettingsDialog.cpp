/*
 * Builds a dialog from the export component's capabilities: a video group only when it has a video
 * encoder, and a sound group only when it has an audio encoder, each seeded from the given
 * settings. `Settings` starts from the initial settings and overwrites only the fields of the
 * groups that were built. It uses the non-null pass-through check boxes as the test for whether a
 * group exists. `UpdateEnabled` runs once after construction and again on pass-through and
 * bit-rate changes; it keeps quality editable only while no explicit bit rate is set.
 */
#include "platform/media/player/ExportSettingsDialog.h"

#include "platform/media/source/Movie.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace media {

ExportSettingsDialog::ExportSettingsDialog(const ExportComponent& component, const Movie& sample,
                                           const ExportSettings& settings, QWidget* parent)
    : QDialog(parent), initial_(settings)
{
    setWindowTitle(QString::fromStdString(component.name) + tr(" Settings"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // With a fixed frame, the size and rate controls are built but hidden, and `Settings` never
    // reads them back, so the initial values survive.
    fixedFrame_ = component.fixedDvFrame;

    if (!component.videoEncoder.empty()) {
        video_ = new QGroupBox(tr("Video"), this);
        video_->setObjectName("video");
        auto* form = new QFormLayout(video_);
        videoPassThrough_ = new QCheckBox(tr("Pass through (no re-encoding) where possible"), video_);
        videoPassThrough_->setObjectName("videoPassThrough");
        videoPassThrough_->setChecked(settings.videoPassThrough);
        form->addRow(videoPassThrough_);
        width_ = new QSpinBox(video_);
        width_->setObjectName("width");
        // A zero maximum in the component falls back to 8192. The minimum, 0, shows the special
        // text instead of a number.
        width_->setRange(0, component.maxWidth ? component.maxWidth : 8192);
        width_->setSpecialValueText(tr("As the movie"));
        width_->setValue(settings.width);
        height_ = new QSpinBox(video_);
        height_->setObjectName("height");
        height_->setRange(0, component.maxHeight ? component.maxHeight : 8192);
        height_->setSpecialValueText(tr("As the movie"));
        height_->setValue(settings.height);
        if (!fixedFrame_) {
            form->addRow(tr("Width:"), width_);
            form->addRow(tr("Height:"), height_);
        } else {
            width_->hide();
            height_->hide();
        }
        frameRate_ = new QDoubleSpinBox(video_);
        frameRate_->setObjectName("frameRate");
        frameRate_->setDecimals(3);
        // A frame-rate maximum of zero or less falls back to 120, and 0 again shows as the special
        // text.
        frameRate_->setRange(0, component.maxFrameRate > 0 ? component.maxFrameRate : 120);
        frameRate_->setSpecialValueText(tr("As the movie"));
        frameRate_->setValue(settings.frameRate);
        if (!fixedFrame_)
            form->addRow(tr("Frame rate:"), frameRate_);
        else
            frameRate_->hide();
        quality_ = new QSlider(Qt::Horizontal, video_);
        quality_->setObjectName("quality");
        quality_->setRange(0, 100);
        quality_->setValue(settings.quality);
        videoBitRate_ = new QSpinBox(video_);
        videoBitRate_->setObjectName("videoBitRate");
        // A bit rate of 0 shows "By quality" and leaves the choice to the quality slider.
        videoBitRate_->setRange(0, 200000);
        videoBitRate_->setSuffix(tr(" kbit/s"));
        videoBitRate_->setSpecialValueText(tr("By quality"));
        videoBitRate_->setValue(settings.videoBitRate);
        // Quality and bit rate are hidden for image sequences or a fixed frame, yet `Settings`
        // still reads them back.
        if (!component.imageSequence && !fixedFrame_) {
            form->addRow(tr("Quality:"), quality_);
            form->addRow(tr("Bit rate:"), videoBitRate_);
        } else {
            quality_->hide();
            videoBitRate_->hide();
        }
        // Without a copy path, pass-through is forced off and disabled whatever the saved setting
        // was, so `Settings` reports false.
        if (component.videoCopy.empty()) {
            videoPassThrough_->setChecked(false);
            videoPassThrough_->setEnabled(false);
        }
        connect(videoPassThrough_, &QCheckBox::toggled, this, &ExportSettingsDialog::UpdateEnabled);
        connect(videoBitRate_, qOverload<int>(&QSpinBox::valueChanged), this, &ExportSettingsDialog::UpdateEnabled);
        // The group is disabled when the sample has a length but no video; a zero-length sample
        // leaves it enabled. Its values are read back either way.
        video_->setEnabled(sample.HasVideo() || sample.Duration() == 0);
        layout->addWidget(video_);
    }

    if (!component.audioEncoder.empty()) {
        audio_ = new QGroupBox(tr("Sound"), this);
        audio_->setObjectName("audio");
        auto* form = new QFormLayout(audio_);
        audioPassThrough_ = new QCheckBox(tr("Pass through (no re-encoding) where possible"), audio_);
        audioPassThrough_->setObjectName("audioPassThrough");
        audioPassThrough_->setChecked(settings.audioPassThrough);
        form->addRow(audioPassThrough_);
        sampleRate_ = new QComboBox(audio_);
        sampleRate_->setObjectName("sampleRate");
        // A component with a fixed sample rate offers only that rate; otherwise "As the movie"
        // (data 0) and the common rates are listed.
        if (component.audioSampleRate) {
            sampleRate_->addItem(QString::number(component.audioSampleRate) + " Hz", component.audioSampleRate);
        } else {
            sampleRate_->addItem(tr("As the movie"), 0);
            for (int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000})
                sampleRate_->addItem(QString::number(rate) + " Hz", rate);
        }
        // `findData` returns -1 for a saved rate that is not offered, and `std::max` then picks
        // item 0. Example: a saved 12000 selects the first item.
        sampleRate_->setCurrentIndex(std::max(0, sampleRate_->findData(settings.sampleRate)));
        form->addRow(tr("Sample rate:"), sampleRate_);
        channels_ = new QComboBox(audio_);
        channels_->setObjectName("channels");
        if (component.audioChannels) {
            channels_->addItem(component.audioChannels == 1 ? tr("Mono") : tr("Stereo"), component.audioChannels);
        } else {
            channels_->addItem(tr("As the movie"), 0);
            channels_->addItem(tr("Mono"), 1);
            channels_->addItem(tr("Stereo"), 2);
        }
        // The same fallback to item 0 applies to a saved channel count that is not offered.
        channels_->setCurrentIndex(std::max(0, channels_->findData(settings.channels)));
        form->addRow(tr("Channels:"), channels_);
        if (component.audioCopy.empty()) {
            audioPassThrough_->setChecked(false);
            audioPassThrough_->setEnabled(false);
        }
        connect(audioPassThrough_, &QCheckBox::toggled, this, &ExportSettingsDialog::UpdateEnabled);
        audio_->setEnabled(sample.HasAudio() || sample.Duration() == 0);
        layout->addWidget(audio_);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("buttons");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Brings the quality slider's enabled state in line with the initial bit rate.
    UpdateEnabled();
}

void ExportSettingsDialog::UpdateEnabled()
{
    // `videoPassThrough_` is non-null only when the video group was built, which is also when
    // `quality_` and `videoBitRate_` exist.
    if (videoPassThrough_) {
        // The encoder's values apply whenever the video is encoded, so they
        // stay editable; quality gives way to an explicit bit rate.
        quality_->setEnabled(videoBitRate_->value() == 0);
    }
}

ExportSettings ExportSettingsDialog::Settings() const
{
    // Starting from `initial_` keeps every field the dialog doesn't show, and those of any group
    // that wasn't built.
    ExportSettings s = initial_;
    if (videoPassThrough_) {
        s.videoPassThrough = videoPassThrough_->isChecked();
        if (!fixedFrame_) {
            s.width = width_->value();
            s.height = height_->value();
            s.frameRate = frameRate_->value();
        }
        s.quality = quality_->value();
        s.videoBitRate = videoBitRate_->value();
    }
    if (audioPassThrough_) {
        s.audioPassThrough = audioPassThrough_->isChecked();
        // The item data holds the rate itself, with 0 for "As the movie".
        s.sampleRate = sampleRate_->currentData().toInt();
        s.channels = channels_->currentData().toInt();
    }
    return s;
}

} // namespace media
