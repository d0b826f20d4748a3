/*
 * Shows the movie from its header at once, and reads the full index on a thread the load owns.
 * Take waits for that thread and wraps the finished index in a new movie with the same path.
 */
#include "platform/media/source/MovieLoad.h"

#include "platform/media/source/MediaIndex.h"

namespace media {

std::unique_ptr<MovieLoad> MovieLoad::Start(const std::string& path, Hold beforeReading)
{
    auto build = StagedIndex::Start(path);
    if (!build)
        return nullptr;
    std::unique_ptr<MovieLoad> load(new MovieLoad);
    load->opened_ = std::make_shared<EditableMovie>(build->Header(), path);
    load->build_ = std::move(build);
    load->beforeReading_ = std::move(beforeReading);
    // The lambda captures the raw pointer. This holds because the load owns the thread and its
    // destructor joins it.
    load->thread_ = std::thread([raw = load.get()] { raw->Read(); });
    return load;
}

MovieLoad::~MovieLoad()
{
    stop_.store(true, std::memory_order_relaxed);
    if (thread_.joinable())
        thread_.join();
}

void MovieLoad::Read()
{
    if (beforeReading_)
        beforeReading_(stop_);
    read_ = build_->Finish(&stop_);
    build_.reset();
    // The release store pairs with the acquire load in Done, so read_ is visible once Done is
    // true.
    done_.store(true, std::memory_order_release);
}

std::shared_ptr<EditableMovie> MovieLoad::Take()
{
    if (thread_.joinable())
        thread_.join();
    if (!read_)
        return nullptr;
    return std::make_shared<EditableMovie>(read_, opened_->Path());
}

} // namespace media
