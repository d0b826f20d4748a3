/*
 * Reads and writes the H.264 pieces a remuxer needs. ParseConfiguration and WriteConfiguration
 * convert between the avcC decoder configuration record and its fields, and the two set-id readers
 * use BitReader to decode the leading Exp-Golomb id of a parameter set. The split and join
 * functions move NAL units between length-prefixed and Annex B start-code framing. HoldsIdr and
 * Disposable classify a length-prefixed sample by the unit types and reference bits in its NAL
 * headers.
 */
#include "platform/media/codec/H264Bitstream.h"

namespace media::h264 {

namespace {

// Reads Exp-Golomb codes from a NAL unit's payload, stepping over the
// emulation prevention bytes (0x000003).
class BitReader {
public:
    // Starts at the first bit of byte `from`.
    explicit BitReader(const Bytes& nal, size_t from) : nal_(nal), at_(from) {}

    // Counts leading zeros up to the first one bit, then reads that many more bits: 00110 has two
    // zeros, reads "10" (2) and returns 3 + 2 = 5, while a lone 1 returns 0.
    std::optional<uint32_t> UnsignedGolomb()
    {
        int zeros = 0;
        for (;;) {
            const auto bit = Bit();
            if (!bit)
                return std::nullopt;
            if (*bit)
                break;
            // More than 31 leading zeros cannot fit 32 bits; with 31, the largest result is 2^32 -
            // 2.
            if (++zeros > 31)
                return std::nullopt;
        }
        uint32_t value = 0;
        for (int i = 0; i < zeros; ++i) {
            const auto bit = Bit();
            if (!bit)
                return std::nullopt;
            value = value << 1 | *bit;
        }
        return (uint32_t(1) << zeros) - 1 + value;
    }

    bool Skip(int bits)
    {
        for (int i = 0; i < bits; ++i)
            if (!Bit())
                return false;
        return true;
    }

private:
    std::optional<uint32_t> Bit()
    {
        // On entering a new byte, a 03 that follows two zero bytes is an emulation prevention byte
        // and is passed over, but only when the previous advance skipped none (stepped_).
        if (bit_ == 8) {
            ++at_;
            bit_ = 0;
            if (at_ >= nal_.size())
                return std::nullopt;
            if (nal_[at_] == 3 && at_ >= 2 && nal_[at_ - 1] == 0 && nal_[at_ - 2] == 0 && !stepped_) {
                stepped_ = true;
                ++at_;
                if (at_ >= nal_.size())
                    return std::nullopt;
            } else {
                stepped_ = false;
            }
        }
        if (at_ >= nal_.size())
            return std::nullopt;
        return (nal_[at_] >> (7 - bit_++)) & 1;
    }

    const Bytes& nal_;
    size_t at_;
    int bit_ = 0;
    bool stepped_ = false;
};

// Big-endian: the bytes 00 01 02 with size 3 give 258.
uint32_t ReadLength(const uint8_t* p, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | p[i];
    return value;
}

} // namespace

std::optional<DecoderConfiguration> ParseConfiguration(const Bytes& data)
{
    // Needs at least 7 bytes (version, profile, compatibility, level, length size and the two set
    // counts), and the version must be 1.
    if (data.size() < 7 || data[0] != 1)
        return std::nullopt;
    DecoderConfiguration c;
    c.profile = data[1];
    c.compatibility = data[2];
    c.level = data[3];
    // The low two bits hold the length size minus one, so 0, 1 and 3 give prefixes of 1, 2 and 4
    // bytes; a size of 3 is refused.
    c.lengthSize = (data[4] & 3) + 1;
    if (c.lengthSize == 3)
        return std::nullopt;
    size_t at = 5;
    // Each set is a 16-bit big-endian length followed by that many bytes; an empty or truncated
    // set fails the whole parse.
    auto readSets = [&](size_t count, std::vector<Bytes>& sets) {
        for (size_t i = 0; i < count; ++i) {
            if (at + 2 > data.size())
                return false;
            const size_t length = size_t(data[at]) << 8 | data[at + 1];
            at += 2;
            if (length == 0 || at + length > data.size())
                return false;
            sets.emplace_back(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + length));
            at += length;
        }
        return true;
    };
    // The sequence set count is the low five bits of its byte, while the picture set count fills a
    // whole byte.
    if (!readSets(data[at++] & 0x1f, c.sequenceSets) || at >= data.size() || !readSets(data[at++], c.pictureSets))
        return std::nullopt;
    // Whatever follows the picture sets is kept verbatim so that WriteConfiguration can put it
    // back.
    c.rest.assign(data.begin() + std::ptrdiff_t(at), data.end());
    return c;
}

Bytes WriteConfiguration(const DecoderConfiguration& c)
{
    // Reserved bits are written as ones. The sequence set count must fit in five bits, each set
    // length in 16 bits and the picture set count in eight bits.
    Bytes out = {1, c.profile, c.compatibility, c.level, uint8_t(0xfc | (c.lengthSize - 1)),
                 uint8_t(0xe0 | c.sequenceSets.size())};
    auto writeSets = [&](const std::vector<Bytes>& sets) {
        for (const Bytes& set : sets) {
            out.push_back(uint8_t(set.size() >> 8));
            out.push_back(uint8_t(set.size()));
            out.insert(out.end(), set.begin(), set.end());
        }
    };
    writeSets(c.sequenceSets);
    out.push_back(uint8_t(c.pictureSets.size()));
    writeSets(c.pictureSets);
    out.insert(out.end(), c.rest.begin(), c.rest.end());
    return out;
}

std::optional<uint32_t> SequenceSetId(const Bytes& nal)
{
    // Header byte, profile_idc, constraint flags, level_idc, then the id.
    if (nal.size() < 5)
        return std::nullopt;
    BitReader reader(nal, 4);
    return reader.UnsignedGolomb();
}

std::optional<uint32_t> PictureSetId(const Bytes& nal)
{
    // A picture parameter set begins right after the header byte with its own id.
    if (nal.size() < 2)
        return std::nullopt;
    BitReader reader(nal, 1);
    return reader.UnsignedGolomb();
}

// Empty input gives an empty list. A prefix cut short or a length running past the end gives
// nullopt, and a zero length gives an empty unit.
std::optional<std::vector<Bytes>> SplitLengthPrefixed(const uint8_t* data, size_t size, int lengthSize)
{
    std::vector<Bytes> units;
    size_t at = 0;
    while (at < size) {
        if (size - at < size_t(lengthSize))
            return std::nullopt;
        const size_t length = ReadLength(data + at, lengthSize);
        at += size_t(lengthSize);
        if (length > size - at)
            return std::nullopt;
        units.emplace_back(data + at, data + at + length);
        at += length;
    }
    return units;
}

std::vector<Bytes> SplitAnnexB(const uint8_t* data, size_t size)
{
    std::vector<Bytes> units;
    size_t at = 0, begin = SIZE_MAX;
    // Each 00 00 01 ends the unit before it and starts the next: 00 00 00 01 67 … 00 00 01 68 …
    // gives the units 67 … and 68 ….
    while (at + 3 <= size) {
        if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1) {
            if (begin != SIZE_MAX) {
                size_t end = at;
                while (end > begin && data[end - 1] == 0) // the zero byte of a 4-byte start code
                    --end;
                units.emplace_back(data + begin, data + end);
            }
            at += 3;
            begin = at;
        } else {
            ++at;
        }
    }
    // The last unit runs to the end of the data untrimmed. Bytes before the first start code are
    // dropped, and data with no start code gives no units.
    if (begin != SIZE_MAX && begin < size)
        units.emplace_back(data + begin, data + size);
    return units;
}

Bytes JoinLengthPrefixed(const std::vector<Bytes>& units, int lengthSize)
{
    Bytes out;
    for (const Bytes& unit : units) {
        // Writes a big-endian prefix of lengthSize bytes; a unit's size must fit in it, since
        // higher bits are dropped.
        for (int i = lengthSize - 1; i >= 0; --i)
            out.push_back(uint8_t(unit.size() >> (8 * i)));
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

bool HoldsIdr(const uint8_t* data, size_t size, int lengthSize)
{
    // A framing error gives false rather than a scan of partial data.
    const auto units = SplitLengthPrefixed(data, size, lengthSize);
    if (!units)
        return false;
    for (const Bytes& unit : *units)
        if (UnitType(unit) == kIdrSlice)
            return true;
    return false;
}

bool Disposable(const uint8_t* data, size_t size, int lengthSize)
{
    bool slices = false;
    size_t at = 0;
    // True when no slice (unit types 1 to 5) is used for reference, meaning nal_ref_idc, bits 0x60
    // of the header, is zero: a header of 0x01 passes, 0x21 or 0x65 fails. Units of other types
    // are ignored, and a zero length fails.
    while (at + size_t(lengthSize) <= size) {
        const size_t length = ReadLength(data + at, lengthSize);
        at += size_t(lengthSize);
        if (length == 0 || length > size - at)
            return false;
        const int header = data[at];
        const int type = header & 0x1f;
        if (type >= 1 && type <= 5) {
            if ((header & 0x60) != 0)
                return false;
            slices = true;
        }
        at += length;
    }
    // At least one slice is needed, and the units must end exactly at size; leftover bytes shorter
    // than a prefix make the result false.
    return slices && at == size;
}

} // namespace media::h264
