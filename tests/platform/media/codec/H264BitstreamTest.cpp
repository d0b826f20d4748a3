// H.264 configuration records, parameter-set ids and NAL unit framing.
#include "platform/media/codec/H264Bitstream.h"

#include <gtest/gtest.h>

using namespace media;
using namespace media::h264;

namespace {

TEST(H264Bitstream, ConfigurationRecordsReadAndWriteTheirParameterSets)
{
    // Version 1, High, level 3.0, 4-byte lengths; two SPS, one PPS; the
    // High profile's chroma fields after them.
    const Bytes record = {1, 100, 0, 30, 0xff, 0xe2, 0, 3, 0x67, 100, 0x80, 0, 3, 0x67, 100, 0x40,
                          1, 0, 2, 0x68, 0xce, 0xfd, 0xf8, 0xf8, 0};
    const auto parsed = ParseConfiguration(record);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->profile, 100);
    EXPECT_EQ(parsed->level, 30);
    EXPECT_EQ(parsed->lengthSize, 4);
    ASSERT_EQ(parsed->sequenceSets.size(), 2u);
    ASSERT_EQ(parsed->pictureSets.size(), 1u);
    EXPECT_EQ(parsed->rest, (Bytes{0xfd, 0xf8, 0xf8, 0}));
    EXPECT_EQ(WriteConfiguration(*parsed), record);

    const std::vector<Bytes> refused = {
        {0, 0, 0, 1, 0x67, 100, 0, 30},           // Annex B extradata
        {1, 100, 0, 30, 0xff, 0xe1, 0, 9, 0x67},  // a set longer than the record
        {1, 100, 0, 30},                          // cut short
        {1, 100, 0, 30, 0xfe, 0xe0, 0},           // 3-byte lengths
    };
    for (const Bytes& bytes : refused)
        EXPECT_FALSE(ParseConfiguration(bytes));
}

TEST(H264Bitstream, ParameterSetIdsAreTheFirstCodes)
{
    struct Case {
        Bytes nal;
        std::optional<uint32_t> id;
    };
    // Exp-Golomb: 1 -> 0, 010 -> 1, 011 -> 2, 00100 -> 3, 0000100000 -> 31.
    const Case sequenceSets[] = {
        {{0x67, 100, 0, 30, 0x80}, 0u},
        {{0x67, 100, 0, 30, 0x40}, 1u},
        {{0x67, 66, 0xc0, 13, 0x60}, 2u},
        {{0x67, 77, 0, 31, 0x20}, 3u},
        {{0x67, 100, 0, 30, 0x04, 0x00}, 31u},
        {{0x67, 100, 0, 30}, std::nullopt},
    };
    for (const Case& c : sequenceSets)
        EXPECT_EQ(SequenceSetId(c.nal), c.id);
    EXPECT_EQ(PictureSetId({0x68, 0xce}), 0u);
    EXPECT_EQ(PictureSetId({0x68, 0x4e}), 1u);
    EXPECT_EQ(PictureSetId({0x68}), std::nullopt);
}

TEST(H264Bitstream, StartCodesBecomeLengthsAndIdrPicturesAreFound)
{
    // SEI, IDR slice and a P slice behind 4-, 3- and 4-byte start codes.
    const Bytes annexB = {0, 0, 0, 1, 0x06, 5, 5, 0, 0, 1, 0x65, 0x88, 0x84, 0, 0, 0, 1, 0x41, 0x9a};
    const auto units = SplitAnnexB(annexB.data(), annexB.size());
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0], (Bytes{0x06, 5, 5}));
    EXPECT_EQ(units[1], (Bytes{0x65, 0x88, 0x84}));
    EXPECT_EQ(units[2], (Bytes{0x41, 0x9a}));
    for (int lengthSize : {1, 2, 4}) {
        SCOPED_TRACE(lengthSize);
        const Bytes packet = JoinLengthPrefixed(units, lengthSize);
        EXPECT_EQ(packet.size(), 8u + 3 * size_t(lengthSize));
        const auto again = SplitLengthPrefixed(packet.data(), packet.size(), lengthSize);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, units);
        EXPECT_TRUE(HoldsIdr(packet.data(), packet.size(), lengthSize));
        const Bytes notIdr = JoinLengthPrefixed({units[0], units[2]}, lengthSize);
        EXPECT_FALSE(HoldsIdr(notIdr.data(), notIdr.size(), lengthSize));
    }
    const Bytes overrun = {0, 0, 0, 9, 0x65, 1};
    EXPECT_FALSE(SplitLengthPrefixed(overrun.data(), overrun.size(), 4));
    EXPECT_FALSE(HoldsIdr(overrun.data(), overrun.size(), 4));
}

// A picture no other one refers to (every slice of nal_ref_idc 0) may be
// left undecoded; any reference slice, a packet without slices or one
// whose lengths overrun it may not.
TEST(H264Bitstream, PicturesNoOtherRefersToAreDisposable)
{
    struct Case {
        std::vector<Bytes> units;
        bool disposable;
    };
    const std::vector<Case> cases = {
        {{{0x01, 0x9e}}, true},              // B slice, nal_ref_idc 0
        {{{0x06, 5}, {0x01, 0x9e}}, true},   // with an SEI before it
        {{{0x21, 0x9e}}, false},             // B slice used as a reference
        {{{0x41, 0x9a}}, false},             // P slice
        {{{0x65, 0x88}}, false},             // IDR slice
        {{{0x01, 0x9e}, {0x21, 0x9e}}, false}, // one slice of several referred to
        {{{0x06, 5}}, false},                // no slice at all
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes packet = JoinLengthPrefixed(cases[i].units, 4);
        EXPECT_EQ(Disposable(packet.data(), packet.size(), 4), cases[i].disposable);
    }
    const Bytes overrun = {0, 0, 0, 9, 0x01, 1};
    EXPECT_FALSE(Disposable(overrun.data(), overrun.size(), 4));
}

} // namespace
