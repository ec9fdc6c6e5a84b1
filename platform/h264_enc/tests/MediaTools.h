// Test support: a temporary folder and the media tools nobody here wrote
// (ffprobe reads what the encoder made, ffmpeg decodes it to RGB).
// Header-only; used by the platform and the app tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace VlTest {

using Zolva::TestSupport::CTempDir;
using Zolva::TestSupport::runCommand;

inline bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(f);
}

inline std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// ffprobe's view of a raw H.264 file: the first video stream's fields and
// one map per frame.
struct ProbeResult {
    std::map<std::string, std::string> stream;
    std::vector<std::map<std::string, std::string>> frames;
};

inline ProbeResult probeH264(const std::string& path)
{
    ProbeResult result;
    const std::string text = runCommand("ffprobe -v error -f h264 -show_streams -show_frames -of flat '" + path + "'");
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        const std::string streamPrefix = "streams.stream.0.";
        const std::string framePrefix = "frames.frame.";
        if (key.rfind(streamPrefix, 0) == 0) {
            result.stream[key.substr(streamPrefix.size())] = value;
        } else if (key.rfind(framePrefix, 0) == 0) {
            const std::string rest = key.substr(framePrefix.size());
            const size_t dot = rest.find('.');
            if (dot == std::string::npos)
                continue;
            const size_t index = std::stoul(rest.substr(0, dot));
            if (result.frames.size() <= index)
                result.frames.resize(index + 1);
            result.frames[index][rest.substr(dot + 1)] = value;
        }
    }
    return result;
}

// All frames of a raw H.264 file decoded by ffmpeg as packed RGB.
inline std::vector<uint8_t> decodeH264ToRgb(const std::string& path, const std::string& outPath)
{
    runCommand("ffmpeg -v error -y -f h264 -i '" + path + "' -f rawvideo -pix_fmt rgb24 '" + outPath + "' 2>&1");
    return readFile(outPath);
}

} // namespace VlTest
