#include "platform/media/export/ExportJob.h"

#include "platform/media/codec/EditListEnds.h"
#include "platform/media/codec/Rounding.h"
#include "platform/media/export/ExportOutput.h"
#include "platform/media/export/SegmentReader.h"
#include "platform/media/export/SoundWriter.h"
#include "platform/media/export/VideoWriter.h"
#include "platform/media/source/KeyFrameProbe.h"

#include <algorithm>
#include <cmath>

namespace media {

namespace {

class Job {
public:
    Job(const ExportComponent& component, const ExportSettings& settings, const std::string& target,
        ExportObserver& observer, const ExportPlan& plan, SourceFiles& files)
        : component_(component), settings_(settings), plan_(plan), files_(files), output_(component, target),
          progress_(observer, plan.total, plan.video != StreamAction::None, plan.audio != StreamAction::None),
          video_(VideoWriter::Make(output_, progress_, plan)), sound_(output_, progress_, plan)
    {
    }

    ExportStatus Run()
    {
        if (ExportStatus s = Open(); !s.Ok())
            return s;
        progress_.Begin();
        for (const ExportSegment& segment : plan_.segments)
            if (ExportStatus s = WriteSegment(segment); !s.Ok())
                return s;
        if (ExportStatus s = Finish(); !s.Ok())
            return s;
        progress_.End();
        // Asked to stop before the output replaces the target: the target
        // stays as it was. Once it is replaced nothing fails any more.
        if (ExportStatus s = progress_.LastCheck(); !s.Ok())
            return s;
        return output_.Commit();
    }

private:
    bool HasVideo() const { return video_ != nullptr; }
    bool VideoDone() const { return !video_ || video_->Done(); }
    bool HasSound() const { return plan_.audio != StreamAction::None; }

    ExportStatus Open()
    {
        if (ExportStatus s = output_.Create(plan_.format); !s.Ok())
            return s;
        if (HasVideo())
            if (ExportStatus s = video_->AddStream(component_, settings_); !s.Ok())
                return s;
        // Pictures never replace a file: a name taken fails the export
        // before anything is written.
        if (component_.imageSequence)
            if (ExportStatus s = output_.CheckPictureNames(video_->FrameCount()); !s.Ok())
                return s;
        if (HasSound())
            if (ExportStatus s = sound_.AddStream(component_, settings_); !s.Ok())
                return s;
        if (ExportStatus s = output_.WriteHeader(); !s.Ok())
            return s;
        PlanPrimingShift();
        return {};
    }

    // Sound encoders start with priming samples stamped before time 0.
    // Formats that hold negative times keep them (the player skips them).
    // The others get every stream moved later by the priming, so sound and
    // picture keep their distance; where the picture's clock is too coarse
    // for that (AVI counts whole frames) only the sound starts at 0, late by
    // the priming, which is less than one frame.
    void PlanPrimingShift()
    {
        const AVCodecContext* encoder = sound_.Encoder();
        if (!encoder || (plan_.format->flags & AVFMT_TS_NEGATIVE) || encoder->initial_padding <= 0)
            return;
        sound_.SetShift(encoder->initial_padding);
        if (!HasVideo())
            return;
        const double seconds = double(encoder->initial_padding) / encoder->sample_rate;
        const double tick = av_q2d(video_->Stream()->time_base);
        const int64_t ticks = RoundToInt64(seconds / tick);
        if (std::abs(ticks * tick - seconds) < 0.001)
            video_->SetShift(ticks);
    }

    // One segment; a failure to read it names its source.
    ExportStatus WriteSegment(const ExportSegment& segment)
    {
        ExportStatus status = ReadSegment(segment);
        if (status.Step() == ExportStep::Read || status.Step() == ExportStep::OpenSource)
            status.About(segment.source->path);
        return status;
    }

    // One segment, read as in remux.c and transcode.c: packets from the
    // seek point on go to the stream's writer until both have what the
    // segment needs.
    ExportStatus ReadSegment(const ExportSegment& segment)
    {
        const MediaIndex& index = *segment.source;
        const bool readVideo = HasVideo() && index.video.Present();
        const bool readSound = HasSound() && index.audio.Present();
        if (HasVideo() && !readVideo)
            if (ExportStatus s = video_->Blank(segment); !s.Ok())
                return s;
        if (HasSound() && !readSound)
            if (ExportStatus s = sound_.Silence(segment); !s.Ok())
                return s;
        if (!readVideo && !readSound)
            return {};

        SegmentReader reader(files_);
        if (ExportStatus s = reader.Open(index, readVideo, readSound); !s.Ok())
            return s;
        if (readVideo)
            if (ExportStatus s = video_->Begin(segment, reader.Stream(reader.VideoStream())); !s.Ok())
                return s;
        if (readSound)
            if (ExportStatus s = sound_.Begin(segment, reader.Stream(reader.SoundStream())); !s.Ok())
                return s;
        Seek(reader, segment, readVideo, readSound);

        PacketPtr packet = MakePacket();
        bool end = false;
        while (!(VideoDone() && sound_.Done())) {
            if (ExportStatus s = reader.Read(packet.get(), end); !s.Ok())
                return s;
            if (end)
                break;
            ExportStatus status;
            if (packet->stream_index == reader.VideoStream() && !VideoDone())
                status = video_->Packet(packet.get());
            else if (packet->stream_index == reader.SoundStream() && !sound_.Done())
                status = sound_.Packet(packet.get());
            av_packet_unref(packet.get());
            if (!status.Ok())
                return status;
            if (ExportStatus s = progress_.Status(); !s.Ok())
                return s;
            progress_.Tick();
        }
        // The end of the file came before the media the index promised.
        if (end && ((readVideo && !VideoDone()) || (readSound && !sound_.SawLastPacket())))
            return SourceEndsEarly(index.path);
        if (readVideo)
            if (ExportStatus s = video_->End(true); !s.Ok())
                return s;
        if (readSound)
            if (ExportStatus s = sound_.End(); !s.Ok())
                return s;
        return {};
    }

    // To the segment's first packet (a key frame), and some sound from
    // before the start; where that is the stream's first packet, to the
    // file's beginning without a seek.
    static void Seek(SegmentReader& reader, const ExportSegment& segment, bool video, bool sound)
    {
        const MediaIndex& index = *segment.source;
        // On from where the source's last segment stopped, when this one
        // starts among the packets read there.
        SegmentReader::Start start;
        if (video)
            start.video = &index.video.packets[size_t(segment.video.firstPacket)];
        start.sound = sound;
        start.soundFrom = segment.sound.feedFrom;
        if (reader.GoOn(start))
            return;
        const IndexedStream& indexed = video ? index.video : index.audio;
        int64_t target = RoundToInt64((segment.sound.feedFrom + index.origin) / av_q2d(indexed.timeBase));
        if (video) {
            const IndexedPacket& first = index.video.packets[size_t(segment.video.firstPacket)];
            const int64_t key = std::min(first.dts, first.pts);
            target = sound ? std::min(target, key) : key;
        }
        if (target <= std::min(indexed.packets.front().dts, indexed.packets.front().pts))
            return reader.Rewind();
        reader.Seek(video ? reader.VideoStream() : reader.SoundStream(), target);
    }

    // The edit list ends the trimmed sound exactly where the output ends.
    // Taken while the streams are open; set once the file is closed.
    std::vector<TrackEnd> EditEnds() const
    {
        std::vector<TrackEnd> ends;
        if (plan_.audio == StreamAction::CopyEdit)
            ends.push_back(TrackEnd{uint32_t(sound_.Stream()->index + 1), std::min(plan_.total, sound_.CopiedEnd())});
        return ends;
    }

    ExportStatus Finish()
    {
        if (HasVideo())
            if (ExportStatus s = video_->Finish(); !s.Ok())
                return s;
        if (ExportStatus s = sound_.Finish(); !s.Ok())
            return s;
        const std::vector<TrackEnd> ends = EditEnds();
        if (ExportStatus s = output_.Close(); !s.Ok())
            return s;
        if (!ends.empty() && !SetEditListEnds(output_.Descriptor(), ends))
            return ExportStatus::Failed(ExportError::kWriteFailed, ExportStep::Finish,
                                        "The ends of the movie's tracks cannot be written into it.");
        if (component_.movFlags.find("rtphint") != std::string::npos && !MatchHintEdits(output_.Descriptor()))
            return ExportStatus::Failed(ExportError::kWriteFailed, ExportStep::Finish,
                                        "The hint tracks' ends cannot be written into the movie.");
        return {};
    }

    const ExportComponent& component_;
    const ExportSettings& settings_;
    const ExportPlan& plan_;
    SourceFiles& files_;
    ExportOutput output_;
    ExportProgress progress_;
    std::unique_ptr<VideoWriter> video_; // null without picture
    SoundWriter sound_;
};

} // namespace

ExportResult RunExport(const ExportComponent& component, const ExportSettings& settings,
                       const std::vector<MovieSegment>& segments, const std::string& target, ExportObserver& observer,
                       SourceFiles& files)
{
    ExportResult result;
    for (const MovieSegment& s : segments) {
        const std::string path = s.source ? s.source->path : std::string();
        const auto stamp = s.source ? FileStamp(path) : std::pair<int64_t, int64_t>{-1, -1};
        if (!s.source || stamp.first != s.source->fileSize || stamp.second != s.source->fileTime) {
            const std::string name = FileNameOf(path);
            result.status = ExportStatus::Failed(ExportError::kSourceUnreadable, ExportStep::OpenSource,
                                                 stamp.first < 0 ? "The movie file " + name + " is missing."
                                                                 : "The movie file " + name +
                                                                       " changed since it was opened.");
            result.status.About(path);
            return result;
        }
        // A movie shown from its header while its packets are read has
        // nothing to export yet.
        if (!s.source->complete) {
            result.status = ExportStatus::Failed(ExportError::kSourceUnreadable, ExportStep::OpenSource,
                                                 "The movie file " + FileNameOf(path) + " is still being read.");
            result.status.About(path);
            return result;
        }
    }
    ExportPlan plan;
    FileKeyFrameProbe probe;
    ExportStatus status = ExportPlan::Make(component, settings, segments, probe, plan);
    result.video = plan.video;
    result.audio = plan.audio;
    if (status.Ok())
        status = Job(component, settings, target, observer, plan, files).Run();
    result.status = std::move(status.About(target));
    return result;
}

} // namespace media
