/*
 * Writes a packet whose decode time lies after its presentation time into a Matroska output
 * holding one MPEG-4 video stream, then checks how the refusal is reported and that nothing is
 * left in the folder afterwards.
 */
#include "platform/media/codec/ExportComponent.h"
#include "platform/media/codec/LibavPtr.h"
#include "platform/media/export/ExportOutput.h"
#include "support/TestMovies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace media;
using namespace testmovies;

namespace {

// A packet the muxer refuses (shown before it is decoded) is the format's
// refusal, number 6, at the write step with libav's reason; not a full
// disk. What was written goes with the output.
TEST(ExportOutput, AMuxersRefusalOfAPacketIsNotADiskError)
{
    TempFolder out;
    ExportComponent component;
    component.muxer = "matroska";
    component.extension = "mkv";
    {
        ExportOutput output(component, out.File("refused.mkv"));
        ASSERT_TRUE(output.Create(av_guess_format("matroska", nullptr, nullptr)).Ok());
        AVStream* stream = output.AddStream();
        ASSERT_TRUE(stream);
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->codec_id = AV_CODEC_ID_MPEG4;
        stream->codecpar->width = 160;
        stream->codecpar->height = 120;
        stream->time_base = AVRational{1, 25};
        ASSERT_TRUE(output.WriteHeader().Ok());
        PacketPtr packet = MakePacket();
        ASSERT_EQ(av_new_packet(packet.get(), 16), 0);
        packet->stream_index = stream->index;
        packet->pts = 0;
        // This is five frames at 1/25, expressed in the stream's time base after the header, so
        // the decode time lands after pts 0 whatever that base is.
        packet->dts = av_rescale_q(5, AVRational{1, 25}, stream->time_base);
        const ExportStatus refused = output.Write(packet.get());
        EXPECT_EQ(refused.Error(), ExportError::kFormatRejected);
        EXPECT_EQ(refused.Step(), ExportStep::Write);
        EXPECT_EQ(refused.LibavCode(), AVERROR(EINVAL));
        // rfind from position 0 returning 0 tests that the cause starts with this prefix.
        EXPECT_EQ(refused.Cause().rfind("The format refused a packet of the picture: ", 0), 0u) << refused.Cause();
        EXPECT_NE(refused.Cause().find("pts"), std::string::npos) << "libav's reason: " << refused.Cause();
    }
    // An empty list means the output took its partly written file with it when it was destroyed.
    EXPECT_EQ(FolderNames(out.Path()), std::vector<std::string>{});
}

} // namespace
