#include "support/GStreamerMovie.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <filesystem>

namespace testmovies {

namespace {

// GStreamer's demuxer for a file name's extension; empty for none.
std::string DemuxerFor(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* iso : {".mov", ".mp4", ".m4v", ".m4a", ".3gp", ".3g2"})
        if (extension == iso)
            return "qtdemux";
    if (extension == ".mkv" || extension == ".mka" || extension == ".webm")
        return "matroskademux";
    if (extension == ".avi" || extension == ".divx")
        return "avidemux";
    return "";
}

} // namespace

GStreamerMovie ReadWithGStreamer(const std::string& path, bool video, bool sound)
{
    GStreamerMovie result;
    const QString launcher = QStandardPaths::findExecutable("gst-launch-1.0");
    if (launcher.isEmpty()) {
        result.failure = "gst-launch-1.0 is missing (bash scripts/install-deps.sh)";
        return result;
    }
    const std::string demuxer = DemuxerFor(path);
    if (demuxer.empty()) {
        result.failure = "no GStreamer demuxer for " + path;
        return result;
    }
    TempFolder folder;
    const std::string decoded = folder.File("decoded.mkv");
    // The muxer takes each stream's buffers at their running times, clipped
    // to their segments, as a player's sinks do. Pictures go as RGB, which
    // leaves no doubt about the range of their levels (MJPEG's are full). Queues without limits: a
    // stream whose first buffers the decoder drops (pictures before an
    // edit's start) cannot hold the other one up.
    const QStringList queue = {"queue", "max-size-buffers=0", "max-size-bytes=0", "max-size-time=0"};
    QStringList arguments = {"-q", "filesrc", QString::fromStdString("location=" + path), "!",
                             QString::fromStdString(demuxer), "name=demuxer", "matroskamux", "name=muxer", "!",
                             "filesink", QString::fromStdString("location=" + decoded)};
    if (video)
        arguments << "demuxer.video_0"
                  << "!" << queue << "!" << "decodebin" << "!" << "videoconvert" << "!" << "video/x-raw,format=RGB"
                  << "!" << "muxer.";
    if (sound)
        arguments << "demuxer.audio_0"
                  << "!" << queue << "!" << "decodebin" << "!" << "audioconvert" << "!" << "audioresample" << "!"
                  << "audio/x-raw,format=F32LE,channels=1,rate=48000"
                  << "!" << "muxer.";

    // GStreamer runs on the system's allocator, without the tests' checks.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LD_PRELOAD", "GLIBC_TUNABLES", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        environment.remove(name);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(launcher, arguments);
    if (!child.waitForStarted(10000)) {
        result.failure = "gst-launch-1.0 did not start";
        return result;
    }
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished(5000);
        result.failure = "gst-launch-1.0 did not finish within two minutes";
        return result;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        result.failure = "gst-launch-1.0 failed: " + child.readAllStandardError().toStdString() +
                         child.readAllStandardOutput().toStdString();
        return result;
    }
    result.movie = DecodeMovie(decoded);
    if (!result.movie.opened)
        result.failure = "GStreamer wrote nothing readable";
    return result;
}

} // namespace testmovies
