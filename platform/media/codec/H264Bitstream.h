// The little of H.264's byte stream that splicing re-encoded pictures into
// copied ones needs: the decoder configuration record ("avcC", what MP4 and
// Matroska keep as the codec's extradata), the ids of its parameter sets,
// whether a picture is an IDR (decoding restarts there), and packets turned
// from start codes (what libx264 writes) into length-prefixed NAL units.
//
// Pure functions on bytes; no libav. Thread: any.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace media::h264 {

using Bytes = std::vector<uint8_t>;

struct DecoderConfiguration {
    uint8_t profile = 0;       // profile_idc
    uint8_t compatibility = 0; // the constraint flags
    uint8_t level = 0;         // level_idc
    int lengthSize = 4;        // bytes of a NAL unit's length in a packet
    std::vector<Bytes> sequenceSets; // SPS NAL units, each with its header byte
    std::vector<Bytes> pictureSets;  // PPS NAL units
    Bytes rest;                      // what follows the parameter sets (High profiles' chroma fields), kept as is
};

// The record, or nothing when the bytes are not one (Annex B extradata
// starts with a start code, not with version 1).
std::optional<DecoderConfiguration> ParseConfiguration(const Bytes& extradata);
Bytes WriteConfiguration(const DecoderConfiguration& configuration);

// seq_parameter_set_id of an SPS NAL unit, pic_parameter_set_id of a PPS;
// nothing when the unit is too short.
std::optional<uint32_t> SequenceSetId(const Bytes& nal);
std::optional<uint32_t> PictureSetId(const Bytes& nal);

// The NAL units of a packet of `lengthSize`-byte lengths; nothing when the
// lengths overrun the packet.
std::optional<std::vector<Bytes>> SplitLengthPrefixed(const uint8_t* data, size_t size, int lengthSize);
// The NAL units between the start codes of an Annex B packet.
std::vector<Bytes> SplitAnnexB(const uint8_t* data, size_t size);
// NAL units written with `lengthSize`-byte lengths.
Bytes JoinLengthPrefixed(const std::vector<Bytes>& units, int lengthSize);

inline int UnitType(const Bytes& nal) { return nal.empty() ? -1 : nal[0] & 0x1f; }
constexpr int kIdrSlice = 5;
constexpr int kSequenceSet = 7;
constexpr int kPictureSet = 8;

// Whether a packet of length-prefixed NAL units holds an IDR picture.
bool HoldsIdr(const uint8_t* data, size_t size, int lengthSize);
// Whether no other picture refers to the packet's picture: it holds
// slices, all of them with nal_ref_idc 0 (B-frames that no picture
// predicts from). A decoder may pass over such a packet.
bool Disposable(const uint8_t* data, size_t size, int lengthSize);

} // namespace media::h264
