#pragma once
// What a camera setting ("--camera", "--front-camera") names: the rendered place ("world", a
// back camera that films a three-dimensional place from the AR session's pose), the generated
// test scene ("test", or "test:WxH"), no camera at all ("none"), a V4L2 device ("/dev/video0") or a file, which may
// be a video (played in a loop) or a still image (shown for as long as the camera runs).
#include <string>

#include "services/Services.h"

namespace services {

struct CameraSource {
    enum class Kind { None, Test, Device, File, World };
    Kind kind = Kind::None;
    std::string path;           // the device or file; empty for the test scene
    int width = 0, height = 0;  // test scene only
    CameraFacing facing = CameraFacing::BACK;

    // The FFmpeg input (none for the rendered place): the filter graph of the test scene, the device path, or the file path
    // behind an explicit "file:" so that no part of a file name is taken for a protocol.
    std::string url() const;
    // For log lines: "the rendered place", "the test scene", "device \"/dev/video0\"", "file \"clip.mp4\"" (the path quoted).
    std::string describe() const;
};

// A malformed "test:..." size falls back to the default size with a log line.
CameraSource parseCameraSource(const std::string& setting, CameraFacing facing);

}  // namespace services
