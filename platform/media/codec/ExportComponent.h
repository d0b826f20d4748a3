// The installed export components: the formats a movie can be written in.
//
// Listed in a stable order: first the well-known formats that this build
// of the libraries can write, each with its fixed title, four-byte subtype
// and manufacturer codes (blanks included) and extension; then one for
// every other libavformat muxer that writes a file and has an encoder for
// its default codec, with the muxer's readable name, a unique four-byte
// subtype made from its short name, the manufacturer code "Corv" and its
// first extension.
//
// Each component also carries how it writes (muxer, encoders, limits).
// What this build of libav can write, read by the exporter and by the
// player room's settings dialog alike: so it sits in codec, below both.
#pragma once

#include <string>
#include <vector>

namespace media {

struct ExportComponent {
    std::string name;         // shown to the user
    std::string subType;      // exactly four bytes
    std::string manufacturer; // exactly four bytes
    std::string extension;    // without the dot

    // How the format is written.
    std::string muxer;        // libavformat muxer
    std::string videoEncoder; // empty: the format holds no picture
    std::string audioEncoder; // empty: the format holds no sound
    // Codecs (libavcodec names) copied without re-encoding; "*" for any
    // codec the muxer accepts.
    std::vector<std::string> videoCopy;
    std::vector<std::string> audioCopy;
    std::string videoProfile; // encoder profile ("baseline", "main"), empty for the encoder's own
    std::vector<std::string> copyProfiles; // when set, copied H.264 must have one of these profiles
    std::string pixelFormat;  // encoder pixel format, empty: the encoder's first / yuv420p
    std::string codecTag;     // four-character tag written for the video, empty: the muxer's
    std::string movFlags;     // muxer "movflags"
    int maxWidth = 0;         // limits of the picture, 0: none
    int maxHeight = 0;
    double maxFrameRate = 0;
    bool fixedDvFrame = false;   // scaled and padded to NTSC or PAL DV
    bool imageSequence = false;  // one numbered picture file per frame
    int videoBitRate = 0;        // bit/s, 0: quality-based
    int audioBitRate = 0;        // bit/s, 0: the encoder's default
    int audioSampleRate = 0;     // fixed output rate, 0: the source's
    int audioChannels = 0;       // fixed output channels, 0: the source's
};

// The well-known formats in their fixed order, each whether or not this
// build can write it (FLC has no encoder): the rows that the program's
// format table begins with. Built on first use.
const std::vector<ExportComponent>& WellKnownExportComponents();

// Every installed component, in enumeration order; built on first use.
const std::vector<ExportComponent>& InstalledExportComponents();

// The first installed component with these codes; null when there is none.
const ExportComponent* FindExportComponent(const std::string& subType, const std::string& manufacturer);
// The first installed component with this name; null when there is none.
const ExportComponent* FindExportComponentByName(const std::string& name);

} // namespace media
