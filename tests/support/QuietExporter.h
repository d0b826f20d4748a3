#pragma once
// An exporter for the export tests: it runs to the end without giving the
// event loop a turn between packets.
#include "platform/media/export/MovieExporter.h"

class QuietExporter : public media::MovieExporter {
public:
    QuietExporter() { SetYield([] {}); }
};
