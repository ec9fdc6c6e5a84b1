#include "mediaparser/streamanalzyer/tests/ZVPSGlitchStreams.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "mediaparser/streamanalzyer/tests/PsBuilder.h"

namespace ZVPSGlitch {

namespace {

using PsBuilder::append;

constexpr uint32_t kBias = 0x1234;
constexpr uint64_t kWrap = uint64_t(1) << 33;
// The first picture's PTS: far enough from 0 that a glitch back stays on
// this side of the wrap.
constexpr uint64_t kFirstPts = 3600 * uint64_t(90000);

Bytes be16(uint32_t v)
{
    return {uint8_t(v >> 8), uint8_t(v)};
}

Bytes le32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

struct Unit {
    int64_t mux;    // 90 kHz, from the first picture's capture
    bool video;
    int64_t ticks;  // capture, 90 kHz from the first picture
    bool key;
};

} // namespace

uint32_t packTime(int year, int month, int day, int hour, int minute, int second)
{
    return uint32_t(year - 2000) << 26 | uint32_t(month) << 22 | uint32_t(day) << 17 | uint32_t(hour) << 12 |
           uint32_t(minute) << 6 | uint32_t(second);
}

uint32_t packedUtc(int64_t ms)
{
    const time_t seconds = time_t(ms / 1000);
    struct tm t {};
    gmtime_r(&seconds, &t);
    return packTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

Bytes zvesVideo(uint16_t code, uint32_t width, uint32_t height, uint16_t num, uint16_t den, uint32_t packed)
{
    Bytes d = {'Z', 'V', 'E', 'S', 0, 1};
    append(d, be16(code));
    append(d, be16(width + kBias));
    append(d, be16(height + kBias));
    append(d, be16(num));
    append(d, be16(den));
    append(d, le32(packed));
    return d;
}

Bytes zvesAudio(uint16_t code, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t packed)
{
    Bytes d = {'Z', 'V', 'E', 'S', 0, 1};
    append(d, be16(code));
    const uint32_t r = rate + kBias;
    append(d, {uint8_t(r >> 24), uint8_t(r >> 16), uint8_t(r >> 8), uint8_t(r)});
    append(d, be16(bits + kBias));
    append(d, be16(channels + kBias));
    append(d, le32(packed));
    return d;
}

std::string describe(const Case& c)
{
    static const char* const entries[] = {"every map", "every Nth", "every map and Nth", "first map only"};
    std::string s = std::to_string(c.fps) + " fps, GOP " + std::to_string(c.gop);
    if (c.bFrames)
        s += ", " + std::to_string(c.bFrames) + " B" + (c.openGop ? " open" : " closed");
    s += ", audio " + std::to_string(c.audioTicks / 90) + " ms " + entries[int(c.audioEntry)];
    if (c.audioEntry == AudioEntry::kEveryNth || c.audioEntry == AudioEntry::kEveryMapAndNth)
        s += " " + std::to_string(c.audioEvery);
    s += ", muxed " + std::to_string(c.audioMuxMs) + " ms; " + std::to_string(c.glitchMs) + " ms on ";
    if (c.at == GlitchAt::kBeforeKey)
        s += std::to_string(c.pictures) + " pictures before key " + std::to_string(c.glitchKey);
    else
        s += std::to_string(c.pictures) + " pictures from key " + std::to_string(c.glitchKey) + " and " +
             std::to_string(c.audio) + " audio";
    return s;
}

Stream write(const Case& c, int64_t startMs)
{
    const int64_t dur = 90000 / c.fps;
    const int pictures = c.seconds * c.fps;
    const int m = c.bFrames + 1;
    // Anchors (I and P) every m pictures from each key frame; a closed GOP
    // ends on one.
    const auto anchor = [&](int n) {
        const int inGop = n % c.gop;
        return inGop % m == 0 || (!c.openGop && inGop == c.gop - 1) || n == pictures - 1;
    };
    std::vector<int> decode;
    int last = 0;
    decode.push_back(0);
    for (int n = 1; n < pictures; ++n) {
        if (!anchor(n))
            continue;
        decode.push_back(n);
        for (int b = last + 1; b < n; ++b)
            decode.push_back(b);
        last = n;
    }
    std::vector<Unit> units;
    for (size_t j = 0; j < decode.size(); ++j)
        units.push_back({int64_t(j) * dur - (c.bFrames ? dur : 0), true, decode[j] * dur, decode[j] % c.gop == 0});
    for (int64_t t = 0; t + c.audioTicks <= int64_t(pictures) * dur; t += c.audioTicks) {
        const int64_t mux = t + c.audioMuxMs * 90;
        if (mux >= 0)
            units.push_back({mux, false, t, false});
    }
    std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) {
        return a.mux < b.mux || (a.mux == b.mux && a.video && !b.video);
    });

    // The glitched units: by stream order before the key frame, or the key
    // frame on, and the audio frames captured nearest it.
    std::vector<bool> glitched(units.size(), false);
    size_t key = units.size();
    for (size_t k = 0, keys = 0; k < units.size(); ++k) {
        if (units[k].video && units[k].key && keys++ == size_t(c.glitchKey)) {
            key = k;
            break;
        }
    }
    if (key < units.size()) {
        std::vector<size_t> pics;
        if (c.at == GlitchAt::kBeforeKey) {
            for (size_t k = key; k-- > 0 && pics.size() < size_t(c.pictures);)
                if (units[k].video)
                    pics.push_back(k);
        } else {
            for (size_t k = key; k < units.size() && pics.size() < size_t(c.pictures); ++k)
                if (units[k].video)
                    pics.push_back(k);
            std::vector<size_t> audio;
            for (size_t k = 0; k < units.size(); ++k)
                if (!units[k].video)
                    audio.push_back(k);
            const int64_t at = units[key].ticks;
            std::stable_sort(audio.begin(), audio.end(), [&](size_t a, size_t b) {
                return std::llabs(units[a].ticks - at) < std::llabs(units[b].ticks - at);
            });
            for (size_t k = 0; k < audio.size() && k < size_t(c.audio); ++k)
                pics.push_back(audio[k]);
        }
        for (size_t k : pics)
            glitched[k] = true;
    }
    size_t lastGlitched = 0;
    for (size_t k = 0; k < units.size(); ++k)
        if (glitched[k])
            lastGlitched = k;

    Stream out;
    bool firstMap = true;
    int64_t lastAudioMs = -1;
    int audioFrames = 0;
    for (size_t k = 0; k < units.size(); ++k) {
        const Unit& u = units[k];
        const int64_t trueMs = startMs + u.ticks / 90;
        std::vector<PsBuilder::MapEntry> entries;
        if (u.video && u.key) {
            entries.push_back({0x1B, 0xE0, zvesVideo(8, 352, 288, uint16_t(c.fps), 1, packedUtc(trueMs))});
            const bool audioEntry = c.audioEntry == AudioEntry::kEveryMap ||
                                    c.audioEntry == AudioEntry::kEveryMapAndNth ||
                                    (c.audioEntry == AudioEntry::kFirstMapOnly && firstMap);
            if (audioEntry)
                entries.push_back({0x0F, 0xC0, zvesAudio(26, 16000, 16, 1,
                                                         packedUtc(lastAudioMs >= 0 ? lastAudioMs : trueMs))});
            firstMap = false;
        }
        if (!u.video) {
            if ((c.audioEntry == AudioEntry::kEveryNth || c.audioEntry == AudioEntry::kEveryMapAndNth) &&
                audioFrames % c.audioEvery == 0)
                entries.push_back({0x0F, 0xC0, zvesAudio(26, 16000, 16, 1, packedUtc(trueMs))});
            ++audioFrames;
            lastAudioMs = trueMs;
        }
        const uint64_t clean = kFirstPts + uint64_t(u.ticks);
        const uint64_t pts = glitched[k] ? uint64_t(int64_t(clean) + c.glitchMs * 90) % kWrap : clean;
        const Bytes frame = PsBuilder::timedPes(u.video ? 0xE0 : 0xC0, pts, {uint8_t(k)});
        append(out.bytes, entries.empty() ? PsBuilder::pack({frame})
                                          : PsBuilder::pack({PsBuilder::streamMap({}, entries), frame}));
        out.frames.push_back({u.video, trueMs, glitched[k], lastGlitched > 0 && k > lastGlitched});
    }
    return out;
}

} // namespace ZVPSGlitch
