#include "tests/support/MediaTools.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace MediaTools {

bool haveTool(const std::string& name)
{
    int rc = 0;
    runCommand("command -v " + name + " >/dev/null 2>&1", &rc);
    if (rc == 0)
        return true;
    // CI installs every tool these tests make fixtures with or judge by:
    // there a test that skips for want of one would read as a pass.
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true")
        ADD_FAILURE() << name << " is not installed, and CI=true: a media test cannot skip its judge there";
    return false;
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

Json::Value parseJson(const std::string& text)
{
    Json::Value root;
    Json::CharReaderBuilder b;
    std::string errs;
    std::istringstream in(text);
    Json::parseFromStream(b, in, &root, &errs);
    return root;
}

std::vector<ProbeFrame> probeFrames(const std::string& path)
{
    std::string out = runCommand("ffprobe -v error -select_streams v:0 -show_frames -show_entries "
                          "frame=key_frame,pict_type,width,height,pkt_pos,pkt_size,interlaced_frame -of json '" +
                          path + "'");
    Json::Value root = parseJson(out);
    std::vector<ProbeFrame> frames;
    for (const Json::Value& f : root["frames"]) {
        ProbeFrame p;
        p.pos = std::stoll(f.get("pkt_pos", "-1").asString());
        p.size = std::stoi(f.get("pkt_size", "0").asString());
        p.key = f.get("key_frame", 0).asInt() != 0;
        std::string t = f.get("pict_type", "?").asString();
        p.type = t.empty() ? '?' : t[0];
        p.width = f.get("width", 0).asInt();
        p.height = f.get("height", 0).asInt();
        p.interlaced = f.get("interlaced_frame", 0).asInt() != 0;
        frames.push_back(p);
    }
    std::stable_sort(frames.begin(), frames.end(),
                     [](const ProbeFrame& a, const ProbeFrame& b) { return a.pos < b.pos; });
    return frames;
}

ProbeStream probeStream(const std::string& path)
{
    std::string out = runCommand("ffprobe -v error -select_streams v:0 -show_streams -show_entries "
                          "stream=width,height,coded_width,coded_height,r_frame_rate -of json '" + path + "'");
    Json::Value root = parseJson(out);
    ProbeStream s;
    const Json::Value& st = root["streams"][0];
    s.width = st.get("width", 0).asInt();
    s.height = st.get("height", 0).asInt();
    s.codedWidth = st.get("coded_width", 0).asInt();
    s.codedHeight = st.get("coded_height", 0).asInt();
    std::string rate = st.get("r_frame_rate", "0/1").asString();
    std::sscanf(rate.c_str(), "%d/%d", &s.rateNum, &s.rateDen);
    if (s.rateDen == 0)
        s.rateDen = 1;
    return s;
}

std::vector<ProbePacket> probePackets(const std::string& path, const std::string& stream, const std::string& options)
{
    std::string out = runCommand("ffprobe -v error " + options + " -select_streams " + stream +
                                 " -show_entries packet=pos,size,dts_time,flags -of json '" + path + "'");
    Json::Value root = parseJson(out);
    std::vector<ProbePacket> packets;
    for (const Json::Value& p : root["packets"]) {
        ProbePacket k;
        k.pos = std::stoll(p.get("pos", "-1").asString());
        k.size = std::stoi(p.get("size", "0").asString());
        const std::string dts = p.get("dts_time", "0").asString();
        k.dtsMs = std::llround(std::strtod(dts.c_str(), nullptr) * 1000.0);
        k.key = p.get("flags", "").asString().find('K') != std::string::npos;
        packets.push_back(k);
    }
    return packets;
}

std::vector<StreamPacket> probeAllPackets(const std::string& path, const std::string& options)
{
    std::string out = runCommand("ffprobe -v error " + options +
                                 " -show_entries packet=stream_index,dts,pos,size,flags:stream=index,time_base,codec_type"
                                 " -of json '" + path + "'");
    Json::Value root = parseJson(out);
    std::map<int, std::pair<int64_t, int64_t>> timeBase;
    std::map<int, char> kind;
    for (const Json::Value& s : root["streams"]) {
        int64_t num = 1;
        int64_t den = 1;
        std::sscanf(s.get("time_base", "1/1").asString().c_str(), "%ld/%ld", &num, &den);
        timeBase[s.get("index", -1).asInt()] = {num, den > 0 ? den : 1};
        const std::string type = s.get("codec_type", "?").asString();
        kind[s.get("index", -1).asInt()] = type.empty() ? '?' : type[0];
    }
    std::vector<StreamPacket> packets;
    for (const Json::Value& p : root["packets"]) {
        StreamPacket k;
        k.stream = p.get("stream_index", -1).asInt();
        k.kind = kind.count(k.stream) ? kind[k.stream] : '?';
        k.pos = std::stoll(p.get("pos", "-1").asString());
        k.size = std::stoi(p.get("size", "0").asString());
        k.dts = p.get("dts", 0).asInt64();
        const auto tb = timeBase.count(k.stream) ? timeBase[k.stream] : std::make_pair(int64_t(1), int64_t(1000));
        const int64_t scaled = k.dts * 1000 * tb.first;
        k.dtsMs = scaled >= 0 ? scaled / tb.second : -((-scaled + tb.second - 1) / tb.second);
        k.key = p.get("flags", "").asString().find('K') != std::string::npos;
        packets.push_back(k);
    }
    return packets;
}

namespace {

struct Nal {
    size_t start; // first byte of the 00 00 01
    int type;
    bool firstInPicture;
};

std::vector<Nal> findNals(const std::vector<uint8_t>& d, bool hevc)
{
    std::vector<Nal> nals;
    for (size_t i = 0; i + 3 < d.size(); ++i) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1)
            continue;
        Nal n{i, 0, false};
        if (hevc) {
            n.type = (d[i + 3] >> 1) & 0x3F;
            n.firstInPicture = i + 5 < d.size() && (d[i + 5] & 0x80);
        } else {
            n.type = d[i + 3] & 0x1F;
            n.firstInPicture = i + 4 < d.size() && (d[i + 4] & 0x80);
        }
        nals.push_back(n);
        i += 2;
    }
    return nals;
}

bool isVcl(int type, bool hevc)
{
    return hevc ? type < 32 : (type >= 1 && type <= 5);
}

bool opensUnit(int type, bool hevc)
{
    // Parameter sets, delimiters and prefix SEI belong to the next picture.
    return hevc ? (type >= 32 && type <= 35) || type == 39 : (type >= 6 && type <= 9);
}

std::vector<Unit> unitsFrom(const std::vector<size_t>& starts, size_t size)
{
    std::vector<Unit> units;
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] : size;
        units.push_back({starts[k], end - starts[k]});
    }
    return units;
}

} // namespace

std::vector<Unit> splitAnnexB(const std::vector<uint8_t>& data, bool hevc)
{
    std::vector<Nal> nals = findNals(data, hevc);
    std::vector<size_t> starts;
    bool sawVcl = false;     // a picture is open
    bool unitOpened = false; // a non-VCL unit already opened the next picture
    for (const Nal& n : nals) {
        bool vcl = isVcl(n.type, hevc);
        if (!vcl && opensUnit(n.type, hevc) && (sawVcl || starts.empty()) && !unitOpened) {
            starts.push_back(n.start);
            unitOpened = true;
            sawVcl = false;
        } else if (vcl && n.firstInPicture) {
            if (!unitOpened)
                starts.push_back(n.start);
            unitOpened = false;
            sawVcl = true;
        } else if (vcl) {
            sawVcl = true;
        }
    }
    return unitsFrom(starts, data.size());
}

std::vector<Unit> splitMpeg2(const std::vector<uint8_t>& data)
{
    std::vector<size_t> starts;
    bool inPicture = false;
    bool opened = false;
    for (size_t i = 0; i + 3 < data.size(); ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        uint8_t code = data[i + 3];
        if (code == 0xB3 || code == 0xB8 || code == 0x00) {
            if (!opened) {
                starts.push_back(i);
                opened = true;
                inPicture = false;
            }
            if (code == 0x00)
                inPicture = true;
        } else if (code >= 0x01 && code <= 0xAF && inPicture) {
            opened = false;
        }
        i += 2;
    }
    return unitsFrom(starts, data.size());
}

std::vector<Unit> splitMpeg4(const std::vector<uint8_t>& data)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 < data.size(); ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB6)
            starts.push_back(starts.empty() ? 0 : i);
    }
    return unitsFrom(starts, data.size());
}

} // namespace MediaTools
