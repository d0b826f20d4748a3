#include "fuse/MovieFileClips.h"

#include "platform/media/EditableMovie.h"

namespace {

class FileClipMovie : public ClipMovie {
public:
    explicit FileClipMovie(std::shared_ptr<media::EditableMovie> m) : m_(std::move(m)) {}

    double Duration() override { return m_->Duration(); }
    void SetPosition(double seconds) override { m_->SetPosition(seconds); }
    std::shared_ptr<ui::Picture> Picture() override
    {
        auto frame = m_->Picture();
        if (!frame || frame->width <= 0 || frame->height <= 0)
            return nullptr;
        const QImage image(frame->pixels.data(), frame->width, frame->height, frame->width * 4,
                           QImage::Format_RGBA8888);
        // The copy owns its pixels once the frame goes.
        return std::make_shared<ui::Picture>(image.convertToFormat(QImage::Format_ARGB32));
    }
    int64_t TimeDuration() override { return m_->TimeDuration(); }
    int64_t DataSize(int64_t start, int64_t duration) override { return m_->DataSize(start, duration); }

private:
    std::shared_ptr<media::EditableMovie> m_;
};

} // namespace

std::unique_ptr<ClipMovie> MovieFileClips::OpenEditableMovie(const ui::FolderItem& file)
{
    auto m = media::OpenEditableMovie(file.AbsolutePath());
    if (!m)
        return nullptr;
    return std::make_unique<FileClipMovie>(std::move(m));
}
