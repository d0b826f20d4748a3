// The settings of an exporter, chosen in its settings dialog and kept for
// the next export. Zero means "as the movie has it". Plain data that the
// exporter and the player room's settings dialog both read, so it sits in
// codec, below both.
#pragma once

namespace media {

struct ExportSettings {
    // Video: copied without re-encoding where the format and the cuts allow
    // it (and no size or rate below asks for a change); otherwise encoded
    // with these values.
    bool videoPassThrough = true;
    int width = 0;           // pixels, 0: the first segment's
    int height = 0;
    double frameRate = 0;    // frames per second, 0: the first segment's
    int quality = 75;        // 0 (smallest) .. 100 (best); used when videoBitRate is 0
    int videoBitRate = 0;    // kbit/s, 0: by quality

    // Sound: copied where the format and the sources allow it, otherwise
    // encoded at this rate and channel count.
    bool audioPassThrough = true;
    int sampleRate = 0;      // Hz, 0: the first segment's
    int channels = 0;        // 0: the first segment's

    bool operator==(const ExportSettings&) const = default;
};

} // namespace media
