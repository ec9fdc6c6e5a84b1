#include "mediaparser/streamanalzyer/tests/CalendarStreamWriter.h"
#include "mediaparser/streamanalzyer/tests/TimedAccessUnits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>

namespace CalendarStream {

int64_t utcMs(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    return TimedAccessUnits::utcMs(year, month, day, hour, minute, second, millisecond);
}

void utcFields(int64_t ms, int fields[7])
{
    const int64_t second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const time_t seconds = time_t(second);
    struct tm t {};
    gmtime_r(&seconds, &t);
    fields[0] = t.tm_year + 1900;
    fields[1] = t.tm_mon + 1;
    fields[2] = t.tm_mday;
    fields[3] = t.tm_hour;
    fields[4] = t.tm_min;
    fields[5] = t.tm_sec;
    fields[6] = int(ms - second * 1000);
}

namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::max() / 4;

int64_t wrapped(int64_t t, int64_t period)
{
    return ((t % period) + period) % period;
}

int64_t floorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The habits' random source: the same seed draws the same habits and
// bytes on every machine (no library distribution in between).
class Rng {
public:
    explicit Rng(uint64_t seed) : m_g(seed) {}
    double real() { return double(m_g() >> 11) * (1.0 / 9007199254740992.0); }
    int below(int n) { return n <= 1 ? 0 : int(m_g() % uint64_t(n)); }
    // In [lo, hi].
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    int64_t below64(int64_t n) { return n <= 1 ? 0 : int64_t(m_g() % uint64_t(n)); }
    double uniform(double a, double b) { return a + (b - a) * real(); }
    bool chance(double p) { return real() < p; }
    template <class T>
    T choice(std::initializer_list<T> items)
    {
        return *(items.begin() + below(int(items.size())));
    }
    template <class T>
    T weighted(std::initializer_list<std::pair<T, int>> items)
    {
        int total = 0;
        for (const auto& i : items)
            total += i.second;
        int x = below(total);
        for (const auto& i : items) {
            if (x < i.second)
                return i.first;
            x -= i.second;
        }
        return (items.end() - 1)->first;
    }

private:
    std::mt19937_64 m_g;
};

// ---- Bytes of the container, written straight into the stream ----

void put(Bytes& out, std::initializer_list<uint8_t> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void put(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

void putTime(Bytes& out, int prefix, int64_t t)
{
    t = wrapped(t, kWrap33);
    put(out,
        {uint8_t((prefix << 4) | (((t >> 30) & 7) << 1) | 1), uint8_t(t >> 22), uint8_t((((t >> 15) & 0x7F) << 1) | 1),
            uint8_t(t >> 7), uint8_t(((t & 0x7F) << 1) | 1)});
}

void putPackHeader(Bytes& out, int64_t scr)
{
    const int64_t base = wrapped(scr, kWrap33);
    const uint32_t rate = (20000u << 2) | 3;
    put(out,
        {0, 0, 1, 0xBA, uint8_t(0x40 | ((base >> 27) & 0x38) | 0x04 | ((base >> 28) & 0x03)), uint8_t(base >> 20),
            uint8_t(((base >> 12) & 0xF8) | 0x04 | ((base >> 13) & 0x03)), uint8_t(base >> 5),
            uint8_t(((base << 3) & 0xF8) | 0x04), 0x01, uint8_t(rate >> 16), uint8_t(rate >> 8), uint8_t(rate), 0xF8});
}

// One PES packet of `n` payload bytes at `d` (null: the caller appends
// them), with its PTS (and DTS where it differs, `withDts`) when `stamp`.
void putPes(Bytes& out, int id, const uint8_t* d, size_t n, bool stamp, int64_t pts, bool withDts, int64_t dts,
            bool aligned)
{
    const bool both = stamp && withDts && wrapped(dts, kWrap33) != wrapped(pts, kWrap33);
    const size_t header = stamp ? (both ? 10 : 5) : 0;
    const size_t length = 3 + header + n;
    put(out, {0, 0, 1, uint8_t(id), uint8_t(length >> 8), uint8_t(length), uint8_t(0x80 | (aligned ? 4 : 0)),
              uint8_t(stamp ? (both ? 0xC0 : 0x80) : 0), uint8_t(header)});
    if (stamp) {
        putTime(out, both ? 3 : 2, pts);
        if (both)
            putTime(out, 1, dts);
    }
    if (d)
        out.insert(out.end(), d, d + n);
}

uint32_t crc32Mpeg(const uint8_t* d, size_t n)
{
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k)
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ d[i]) & 0xFF];
    return crc;
}

void putDate(uint8_t* at, const int c[7])
{
    const int y = c[0], mo = c[1], d = c[2], h = c[3], mi = c[4], s = c[5], ms = c[6];
    at[0] = uint8_t((y - 2000) & 0xFF);
    at[1] = uint8_t(((mo & 0xF) << 4) | ((d >> 1) & 0xF));
    at[2] = uint8_t(((d & 1) << 7) | ((h & 0x1F) << 2) | ((mi >> 4) & 3));
    at[3] = uint8_t(((mi & 0xF) << 4) | ((s >> 2) & 0xF));
    at[4] = uint8_t(((s & 3) << 6) | ((ms >> 5) & 0x1F));
    at[5] = uint8_t(((ms & 0x1F) << 3) | 1);
}

struct MapEntry {
    int type;
    int id;
    Bytes descriptors;
};

Bytes videoDescriptor(int w, int h, int64_t interval)
{
    return {0x42, 14, 0, 0, 0, 0, uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h), 0, 0, 0,
            uint8_t(interval >> 15), uint8_t(interval >> 7), uint8_t(((interval & 0x7F) << 1) | 1)};
}

Bytes audioDescriptor(int rate, int bitRate)
{
    return {0x43, 9, 0, 0, 0, uint8_t(rate >> 14), uint8_t(rate >> 6), uint8_t(((rate << 2) & 0xFC) | 3),
            uint8_t(bitRate >> 14), uint8_t(bitRate >> 6), uint8_t(((bitRate << 2) & 0xFC) | 3)};
}

// The system header and the map behind a pack header: the same bytes every
// time but the date (tag 0x40) and the CRC.
class MapWriter {
public:
    MapWriter(const std::vector<int>& ids, const std::vector<MapEntry>& entries)
    {
        put(m_bytes, {0, 0, 1, 0xBB, 0, uint8_t(6 + 3 * ids.size()), 0x80, 0x27, 0x11, 0x05, 0xE1, 0xFF});
        for (int id : ids)
            put(m_bytes, {uint8_t(id), uint8_t(id >= 0xE0 ? 0xE0 : 0xC0), uint8_t(id >= 0xE0 ? 0x80 : 0x20)});
        m_map = m_bytes.size();
        Bytes program = {0x40, 16, 'H', 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        const char mark[] = "HKDEV-0001-ABCDEFG";
        put(program, {0x41, uint8_t(sizeof mark - 1)});
        program.insert(program.end(), mark, mark + sizeof mark - 1);
        Bytes es;
        for (const MapEntry& e : entries) {
            put(es,
                {uint8_t(e.type), uint8_t(e.id), uint8_t(e.descriptors.size() >> 8), uint8_t(e.descriptors.size())});
            put(es, e.descriptors);
        }
        const size_t length = 4 + program.size() + 2 + es.size() + 4;
        put(m_bytes, {0, 0, 1, 0xBC, uint8_t(length >> 8), uint8_t(length), 0xE0, 0xFF, uint8_t(program.size() >> 8),
                      uint8_t(program.size())});
        m_date = m_bytes.size() + 6;
        put(m_bytes, program);
        put(m_bytes, {uint8_t(es.size() >> 8), uint8_t(es.size())});
        put(m_bytes, es);
        put(m_bytes, {0, 0, 0, 0});
    }
    void write(Bytes& out, const int c[7], int64_t scr) const
    {
        putPackHeader(out, scr);
        const size_t at = out.size();
        out.insert(out.end(), m_bytes.begin(), m_bytes.end());
        uint8_t* b = out.data() + at;
        putDate(b + m_date, c);
        const size_t end = m_bytes.size() - 4;
        const uint32_t crc = crc32Mpeg(b + m_map, end - m_map);
        b[end] = uint8_t(crc >> 24);
        b[end + 1] = uint8_t(crc >> 16);
        b[end + 2] = uint8_t(crc >> 8);
        b[end + 3] = uint8_t(crc);
    }

private:
    Bytes m_bytes;
    size_t m_map = 0;
    size_t m_date = 0;
};

// ---- Synthetic access units ----

class BitWriter {
public:
    void bits(uint64_t v, int n)
    {
        for (int k = n - 1; k >= 0; --k)
            bit(int((v >> k) & 1));
    }
    void bit(int b)
    {
        m_acc = uint8_t(m_acc << 1 | (b & 1));
        if (++m_n == 8) {
            m_out[m_size++] = m_acc;
            m_acc = 0;
            m_n = 0;
        }
    }
    void ue(uint32_t v)
    {
        const uint64_t x = uint64_t(v) + 1;
        int len = 0;
        while ((x >> len) > 1)
            ++len;
        bits(0, len);
        bits(x, len + 1);
    }
    void se(int32_t v) { ue(v <= 0 ? uint32_t(-2 * int64_t(v)) : uint32_t(2 * int64_t(v) - 1)); }
    // The stop bit and zeros to the byte's end.
    void rbsp()
    {
        bit(1);
        while (m_n != 0)
            bit(0);
    }
    // Ones to the byte's end (a slice header, whose data follows).
    void fill()
    {
        while (m_n != 0)
            bit(1);
    }
    const uint8_t* data() const { return m_out; }
    size_t size() const { return m_size; }

private:
    uint8_t m_out[64] = {};
    size_t m_size = 0;
    uint8_t m_acc = 0;
    int m_n = 0;
};

// A NAL unit: start code, header, payload with emulation prevention.
void putNal(Bytes& out, std::initializer_list<uint8_t> header, const uint8_t* payload, size_t n, bool longStart = true)
{
    if (longStart)
        out.push_back(0);
    put(out, {0, 0, 1});
    put(out, header);
    int zeros = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = payload[i];
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
}

Bytes nalUnit(std::initializer_list<uint8_t> header, const BitWriter& w)
{
    Bytes out;
    putNal(out, header, w.data(), w.size());
    return out;
}

Bytes h264Sps()
{
    BitWriter w;
    w.bits(77, 8);   // Main
    w.bits(0x40, 8); // constraint flags
    w.bits(30, 8);   // level
    w.ue(0);         // seq_parameter_set_id
    w.ue(0);         // log2_max_frame_num_minus4
    w.ue(0);         // pic_order_cnt_type
    w.ue(2);         // log2_max_pic_order_cnt_lsb_minus4
    w.ue(2);         // max_num_ref_frames
    w.bit(0);
    w.ue(19);        // 320
    w.ue(14);        // 240
    w.bit(1);        // frame_mbs_only_flag
    w.bit(1);        // direct_8x8_inference_flag
    w.bit(0);        // frame_cropping_flag
    w.bit(0);        // vui_parameters_present_flag
    w.rbsp();
    return nalUnit({0x67}, w);
}

Bytes h264Pps()
{
    BitWriter w;
    w.bits(0xCE3C, 16);
    w.rbsp();
    return nalUnit({0x68}, w);
}

void profileTierLevel(BitWriter& w)
{
    w.bits(0x01, 8);        // Main
    w.bits(0x60000000, 32); // compatibility flags
    w.bits(0x9, 4);         // progressive, frame only
    w.bits(0, 43);
    w.bit(0);
    w.bits(93, 8);          // level 3.1
}

Bytes h265Vps()
{
    BitWriter w;
    w.bits(0, 4);
    w.bits(3, 2);
    w.bits(0, 6);
    w.bits(0, 3);
    w.bit(1);
    w.bits(0xFFFF, 16);
    profileTierLevel(w);
    w.bit(1);
    w.ue(1);
    w.ue(0);
    w.ue(0);
    w.bits(0, 6);
    w.ue(0);
    w.bit(0); // vps_timing_info_present_flag
    w.bit(0);
    w.rbsp();
    return nalUnit({0x40, 0x01}, w);
}

Bytes h265Sps()
{
    BitWriter w;
    w.bits(0, 4);
    w.bits(0, 3);
    w.bit(1);
    profileTierLevel(w);
    w.ue(0);   // sps_seq_parameter_set_id
    w.ue(1);   // 4:2:0
    w.ue(320);
    w.ue(240);
    w.bit(0);  // conformance_window_flag
    w.ue(0);
    w.ue(0);
    w.ue(4);   // log2_max_pic_order_cnt_lsb_minus4
    w.bit(1);
    w.ue(2);
    w.ue(0);
    w.ue(0);
    w.ue(0);   // log2_min_luma_coding_block_size_minus3
    w.ue(3);   // 64
    w.ue(0);
    w.ue(3);
    w.ue(0);
    w.ue(0);
    w.bit(0);  // scaling_list_enabled_flag
    w.bit(0);
    w.bit(0);
    w.bit(0);  // pcm_enabled_flag
    w.ue(0);   // num_short_term_ref_pic_sets
    w.bit(0);  // long_term_ref_pics_present_flag
    w.bit(0);
    w.bit(0);
    w.bit(0);  // vui_parameters_present_flag
    w.bit(0);
    w.rbsp();
    return nalUnit({0x42, 0x01}, w);
}

Bytes h265Pps()
{
    BitWriter w;
    w.ue(0);
    w.ue(0);
    w.bit(0);     // dependent_slice_segments_enabled_flag
    w.bit(0);
    w.bits(0, 3); // num_extra_slice_header_bits
    w.bit(0);
    w.bit(0);
    w.ue(0);
    w.ue(0);
    w.se(0);
    w.bits(0, 3);
    w.se(0);
    w.se(0);
    w.bits(0, 7);
    w.ue(0);
    w.bits(0, 2);
    w.rbsp();
    return nalUnit({0x44, 0x01}, w);
}

// A writer's own SEI (user data, `n` bytes), as some devices put before
// their key frames' slices.
Bytes writerSei(Codec codec, int n)
{
    Bytes payload;
    int size = 16 + n;
    payload.push_back(5);
    for (; size >= 255; size -= 255)
        payload.push_back(0xFF);
    payload.push_back(uint8_t(size));
    for (int k = 0; k < 16; ++k)
        payload.push_back(uint8_t(0x40 + k));
    payload.insert(payload.end(), size_t(n), 0x55);
    payload.push_back(0x80);
    Bytes out;
    if (codec == Codec::h265)
        putNal(out, {0x4E, 0x01}, payload.data(), payload.size());
    else
        putNal(out, {0x06}, payload.data(), payload.size());
    return out;
}

enum class Slice { idr, i, p, b };

// Slice data: bytes that hold no zero, so no start code either.
const Bytes& sliceData()
{
    static const Bytes data = [] {
        Bytes d(16384);
        std::mt19937 g(20240515);
        for (uint8_t& b : d)
            b = uint8_t(1 + g() % 255);
        return d;
    }();
    return data;
}

// A slice: its header as the parsers read it (the first macroblock or
// segment of the picture, or not), then `size` bytes of slice data.
void slice(Bytes& au, Codec codec, Slice kind, bool first, int frameNum, int size, Rng& rng)
{
    BitWriter w;
    if (codec == Codec::h264) {
        w.ue(first ? 0 : 150);
        w.ue(kind == Slice::p ? 5 : kind == Slice::b ? 6 : 7);
        w.ue(0);
        w.bits(uint32_t(frameNum) & 15, 4);
        if (kind == Slice::idr)
            w.ue(0);
        w.fill();
        const uint8_t nal = kind == Slice::idr ? 0x65 : kind == Slice::i ? 0x61 : kind == Slice::p ? 0x41 : 0x01;
        putNal(au, {nal}, w.data(), w.size(), first);
    } else {
        const bool irap = kind == Slice::idr || kind == Slice::i;
        w.bit(first ? 1 : 0);
        if (irap)
            w.bit(0);
        w.ue(0);
        if (!first)
            w.bits(1, 5); // segment address (20 CTBs of 64)
        w.ue(kind == Slice::b ? 0 : kind == Slice::p ? 1 : 2);
        w.fill();
        const uint8_t type = kind == Slice::idr ? 19 : kind == Slice::i ? 21 : kind == Slice::p ? 1 : 0;
        putNal(au, {uint8_t(type << 1), 0x01}, w.data(), w.size(), first);
    }
    const Bytes& data = sliceData();
    const size_t n = std::min(size_t(size), data.size());
    const size_t at = size_t(rng.below(int(data.size() - n + 1)));
    au.insert(au.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
}

// Where the NAL units of an access unit begin, each from its start code
// (a leading zero goes with the unit behind it), and its end.
void nalStarts(const Bytes& au, std::vector<size_t>& at)
{
    at.clear();
    for (size_t p = 0; p + 3 <= au.size();) {
        if (au[p] == 0 && au[p + 1] == 0 && au[p + 2] == 1) {
            at.push_back(p > 0 && au[p - 1] == 0 ? p - 1 : p);
            p += 3;
        } else {
            ++p;
        }
    }
    if (at.empty())
        at.push_back(0);
    at[0] = 0;
    at.push_back(au.size());
}

// Whether the unit at `from` is a slice.
bool isSlice(Codec codec, const Bytes& au, size_t from)
{
    for (size_t q = from; q + 3 < au.size(); ++q) {
        if (au[q] == 0 && au[q + 1] == 0 && au[q + 2] == 1) {
            const int type = codec == Codec::h265 ? (au[q + 3] >> 1) & 0x3F : au[q + 3] & 0x1F;
            return codec == Codec::h265 ? type < 32 : type >= 1 && type <= 5;
        }
    }
    return false;
}

// ---- The time line ----

struct Pic {
    int n = 0;          // display index
    int dec = 0;        // decode position less the reorder delay
    bool key = false;
    bool reference = true;
    int kidx = -1;
    int gop = -1;
    int seg = 0;
    int64_t off = 0;    // the clock's offset, ms
    bool step = false;
    bool newseg = false;
    int64_t r = 0, pts = 0, dts = 0, wall = 0, wsh = 0;
    bool mapped = false;
    int map[7] = {};
    bool mapOut = false;
    int64_t mapAt = 0;  // where the pack of its map starts, when out ahead
    bool second = false;
};

// Pictures in decode order: references every b+1 pictures (a GOP ends in
// one unless it is open), each followed by the B-frames before it.
std::vector<Pic> layout(int pictures, int gop, int b, bool open, bool pyramid)
{
    std::vector<bool> ref(size_t(pictures), b == 0);
    for (int n = 0; n < pictures && b > 0; ++n) {
        const int s = n - n % gop;
        const int end = std::min(s + gop, pictures);
        if (n == s || n == pictures - 1)
            ref[size_t(n)] = true;
        else if (open)
            ref[size_t(n)] = n % (b + 1) == 0;
        else
            ref[size_t(n)] = (n - s) % (b + 1) == 0 || n == end - 1;
    }
    std::vector<Pic> out;
    std::vector<std::pair<int, int>> spans;
    const auto emitBs = [&](int a, int c, auto& self) -> void {
        if (a > c)
            return;
        if (!pyramid) {
            for (int n = a; n <= c; ++n) {
                Pic p;
                p.n = n;
                p.reference = false;
                out.push_back(p);
            }
            return;
        }
        const int mid = (a + c) / 2;
        Pic p;
        p.n = mid;
        p.reference = a != c;
        out.push_back(p);
        self(a, mid - 1, self);
        self(mid + 1, c, self);
    };
    int prev = -1;
    for (int n = 0; n < pictures; ++n) {
        if (!ref[size_t(n)])
            continue;
        Pic p;
        p.n = n;
        p.key = n % gop == 0;
        out.push_back(p);
        emitBs(prev + 1, n - 1, emitBs);
        prev = n;
    }
    int delay = 0;
    for (size_t j = 0; j < out.size(); ++j)
        delay = std::max(delay, int(j) - out[j].n);
    for (size_t j = 0; j < out.size(); ++j)
        out[j].dec = int(j) - delay;
    return out;
}

struct Segment {
    int64_t r0 = 0;
    int64_t pts0 = 0;
    int64_t gap = 0; // ticks of real time added before it
    int64_t r1 = 0;
};

struct Item {
    int seg = 0;
    double mux = 0;
    double order = 0;
    char kind = 'v'; // v picture, s second stream's picture, m map ahead, a audio, d data
    size_t index = 0;
};

struct Packet {
    char kind = 'a';
    int id = 0xC0;
    bool timed = true;
    int64_t r = 0;
    int seg = 0;
    int64_t pts = 0;
    int64_t wall = 0;
    int track = -1;   // audio: its track, first frame and frames
    int frame = 0;
    int frames = 0;
};

int64_t audioTicks(const Audio& a)
{
    switch (a.kind) {
    case Audio::aac16: return 5760;
    case Audio::aac48: return 1920;
    default: return 90 * a.ms;
    }
}

bool isAac(const Audio& a)
{
    return a.kind == Audio::aac16 || a.kind == Audio::aac48;
}

size_t audioFrameSize(const Audio& a, int k)
{
    return isAac(a) ? size_t(7 + 24 + (k % 5) * 3) : size_t(8 * a.ms);
}

// An ADTS frame of some dozen bytes, or G.711 samples: the reader only
// takes the packet.
void putAudioFrame(Bytes& out, const Audio& a, int k)
{
    const size_t n = audioFrameSize(a, k);
    if (!isAac(a)) {
        out.insert(out.end(), n, uint8_t(a.kind == Audio::ulaw ? 0xFF : 0xD5));
        return;
    }
    put(out,
        {0xFF, 0xF1, uint8_t(a.kind == Audio::aac16 ? 0x60 : 0x4C), 0x40, uint8_t(n >> 3),
            uint8_t(((n & 7) << 5) | 0x1F), 0xFC});
    for (size_t i = 7; i < n; ++i)
        out.push_back(uint8_t(0x21 + (i + size_t(k)) % 200));
}

const char* kindName(Audio::Kind k)
{
    switch (k) {
    case Audio::aac16: return "aac16";
    case Audio::aac48: return "aac48";
    case Audio::ulaw: return "ulaw";
    default: return "alaw";
    }
}

} // namespace

// ---- The habits ----

namespace {

struct SourceKind {
    const char* name;
    Codec codec;
    int64_t frame;
    int gop;
    int b;
    bool open;
    bool pyramid;
    bool tiny;
};

const SourceKind kSources[] = {
    {"v25g25b0", Codec::h264, 3600, 25, 0, false, false, false},
    {"v30g30b2", Codec::h264, 3000, 30, 2, false, false, false},
    {"v2997g12b2", Codec::h264, 3003, 12, 2, false, false, false},
    {"v30g7b1", Codec::h264, 3000, 7, 1, false, false, false},
    {"v25g24open", Codec::h264, 3600, 24, 2, true, false, false},
    {"v2997g30b0", Codec::h264, 3003, 30, 0, false, false, false},
    {"v25g50tiny", Codec::h264, 3600, 50, 0, false, false, true},
    {"v25g1", Codec::h264, 3600, 1, 0, false, false, false},
    {"v25g100b3p", Codec::h264, 3600, 100, 3, false, true, false},
    {"h25g25b0", Codec::h265, 3600, 25, 0, false, false, false},
    {"h30g30b2", Codec::h265, 3000, 30, 2, false, false, false},
    {"h25g24open", Codec::h265, 3600, 24, 2, true, false, false},
};
const int kSourceWeights[] = {4, 3, 3, 2, 2, 2, 2, 1, 1, 2, 2, 1};

std::string num(int64_t v)
{
    return std::to_string(v);
}

// The stream is short: the reader's sanitized build reads thousands of
// them in a test.
constexpr double kShortest = 6, kLongest = 16;

Habits drawOnce(Rng& r, uint32_t seed)
{
    Habits h;
    h.seed = seed;
    std::vector<std::string> habits;
    int total = 0;
    for (int w : kSourceWeights)
        total += w;
    int x = r.below(total);
    size_t s = 0;
    for (; s + 1 < std::size(kSources) && x >= kSourceWeights[s]; ++s)
        x -= kSourceWeights[s];
    const SourceKind& src = kSources[s];
    h.video.codec = src.codec;
    h.video.frame = src.frame;
    h.video.gop = src.gop;
    h.video.bFrames = src.b;
    h.video.open = src.open;
    h.video.pyramid = src.pyramid;
    h.video.tiny = src.tiny;
    h.video.name = src.name;
    habits.push_back(src.name);
    h.t0 = utcMs(2000 + r.between(20, 30), r.between(1, 12), r.between(1, 28), r.between(0, 23), r.between(0, 59),
                 r.between(0, 59), r.between(0, 999));
    if (r.chance(0.08)) {
        h.slowMs = r.choice<int64_t>({100, 200, 500, 1000, 2500, 10000});
        habits.push_back("slow" + num(h.slowMs));
        // A GOP of pictures that far apart spans a dozen seconds at most.
        const int most = std::max(1, int(12000 / h.slowMs));
        if (h.video.gop > most) {
            h.video.gop = most;
            if (h.video.gop < h.video.bFrames + 2) {
                h.video.bFrames = 0;
                h.video.pyramid = false;
            }
            h.video.open = false;
        }
    }
    const int gop = h.video.gop;
    const double secs = r.uniform(kShortest, kLongest);
    const double picMs = h.slowMs ? double(h.slowMs) : h.video.frame / 90.0;
    h.pictures = std::max(2 * gop, int(std::lround(secs * 1000.0 / picMs / gop)) * gop);
    if (h.video.bFrames == 0 && !h.slowMs && r.chance(0.12)) {
        const int v = r.below(4);
        if (v == 0) {
            h.spacingChance = 0.3;
            h.gapsMs = {80, 120, 200, 400};
        } else if (v == 1) {
            h.spacingChance = 0.1;
            h.gapsMs = {600, 1000, 1500};
        } else if (v == 2) {
            h.spacingChance = 0.05;
            h.gapsMs = {1200, 2500};
        } else {
            const int frameMs = int(h.video.frame / 90);
            h.jitterLowMs = frameMs * 6 / 10;
            h.jitterHighMs = frameMs * 14 / 10;
        }
        habits.push_back(v == 3 ? "jitter" : "vfr");
    }
    const std::vector<Pic> pics = layout(h.pictures, gop, h.video.bFrames, h.video.open, h.video.pyramid);
    std::vector<int> keys;
    for (size_t i = 0; i < pics.size(); ++i) {
        if (pics[i].key)
            keys.push_back(int(i));
    }
    const int nk = int(keys.size());
    // Maps.
    const int m = r.weighted<int>({{0, 6}, {1, 2}, {2, 1}, {3, 1}, {4, 1}});
    h.maps = Habits::Maps(m);
    if (h.maps == Habits::Maps::gops)
        h.mapsEvery = r.choice({2, 3, 4});
    else if (h.maps == Habits::Maps::secs)
        h.mapsEvery = r.choice({3, 5, 10});
    const char* mapNames[] = {"idr", "gops:", "secs:", "all", "allgop"};
    habits.push_back(std::string("maps=") + mapNames[m] +
                     (h.maps == Habits::Maps::gops || h.maps == Habits::Maps::secs ? num(h.mapsEvery) : ""));
    if (r.chance(0.15)) {
        h.wholeSeconds = true;
        habits.push_back("ms0");
    }
    if (r.chance(0.1)) {
        h.mapLeadMs = 40;
        habits.push_back("maplead");
    }
    if (r.chance(0.1)) {
        h.innerPacks = r.choice({2, 4, 12});
        h.innerStepMs = r.choice({0, 1});
        habits.push_back("innermaps" + num(h.innerPacks) + "/" + num(h.innerStepMs));
    }
    // Wraps, where the stream starts.
    const int w = r.weighted<int>({{0, 4}, {1, 2}, {2, 1}, {3, 2}});
    const double length = h.pictures * picMs;
    if (w == 0) {
        h.startPts = int64_t(3600) * 90000;
    } else if (w == 1) {
        h.startPts = kWrap33 - int64_t(r.uniform(0.1, 0.9) * length * 90);
        habits.push_back("wrap33");
    } else if (w == 2) {
        h.pts32 = true;
        h.startPts = (int64_t(1) << 32) - int64_t(r.uniform(0.1, 0.9) * length * 90);
        habits.push_back("wrap32");
    } else {
        h.startPts = r.below64(kWrap33 - int64_t(3600) * 90000);
    }
    // Audio.
    const int na = r.weighted<int>({{0, 1}, {1, 6}, {2, 2}});
    for (int ti = 0; ti < na; ++ti) {
        Audio a;
        a.kind = r.weighted<Audio::Kind>({{Audio::aac16, 3}, {Audio::aac48, 1}, {Audio::ulaw, 2}, {Audio::alaw, 1}});
        const bool g711 = a.kind == Audio::ulaw || a.kind == Audio::alaw;
        if (g711)
            a.ms = r.choice({20, 20, 40, 160});
        a.id = 0xC0 + ti;
        if (r.chance(0.2))
            a.perPes = g711 ? r.choice({2, 4}) : r.choice({2, 3, 5});
        if (r.chance(0.15))
            a.untimedEvery = r.choice({2, 3});
        if (r.chance(0.5))
            a.muxMs = r.choice<int64_t>({-1000, -400, -300, -100, 100, 200, 300, 500, 800, 1000, 1500});
        if (r.chance(0.15))
            a.ptsMs = r.choice<int64_t>({20, 100, -40});
        if (r.chance(0.12))
            a.startMs = r.choice<int64_t>({2000, 5000, 8000, 12000});
        if (r.chance(0.06))
            a.neverTimed = true;
        habits.push_back(std::string("a:") + kindName(a.kind) + (g711 ? num(a.ms) : "") +
            (a.perPes > 1 ? "/x" + num(a.perPes) : "") + (a.untimedEvery ? "/nopts" + num(a.untimedEvery) : "") +
            (a.neverTimed ? "/neverpts" : "") + (a.muxMs ? "/off" + num(a.muxMs) : "") +
            (a.ptsMs ? "/apts" + num(a.ptsMs) : "") + (a.startMs ? "/late" + num(a.startMs) : ""));
        h.audio.push_back(a);
    }
    if (r.chance(0.3)) {
        h.data.on = true;
        h.data.everyMs = r.choice({250, 500, 1000});
        h.data.timed = r.chance(0.8);
        if (r.chance(0.4))
            h.data.muxMs = r.choice<int64_t>({-300, 300, 600, 900});
        if (r.chance(0.3))
            h.data.firstMs = r.choice<int64_t>({100, 300});
        habits.push_back(std::string("data") + (h.data.timed ? "" : "/nopts"));
    }
    // Pictures over packets.
    const int sp = r.weighted<int>({{0, 5}, {1, 2}, {2, 2}});
    if (sp == 1) {
        h.split = Habits::Split::size;
        h.splitSize = r.choice({200, 1400, 4096});
        habits.push_back("split" + num(h.splitSize));
    } else if (sp == 2) {
        h.split = Habits::Split::nal;
        const double y = r.real();
        if (y < 0.3) {
            h.ptsAll = true;
            habits.push_back("nal/ptsall");
        } else if (y < 0.6) {
            h.ptsOnSlice = true;
            habits.push_back("nal/slicepts");
        } else {
            habits.push_back("nal");
        }
        if (r.chance(0.2))
            h.noDelimiter = true;
    }
    if (!h.noDelimiter && r.chance(0.06))
        h.noDelimiter = true;
    if (h.noDelimiter)
        habits.push_back("noaud");
    if (r.chance(0.12)) {
        h.sei = r.choice({400, 2000, 3000});
        h.seiEveryOther = r.chance(0.4);
        habits.push_back("sei" + num(h.sei) + (h.seiEveryOther ? "/2" : ""));
    }
    if (r.chance(0.05)) {
        h.untimedPictures = 1;
        habits.push_back("vnopts");
    } else if (r.chance(0.04)) {
        h.untimedPictures = 3;
        habits.push_back("vnopts3");
    }
    if (h.video.bFrames > 0 && r.chance(0.3)) {
        h.noDts = true;
        habits.push_back("nodts");
    }
    if (r.chance(0.1)) {
        h.slices = 2;
        habits.push_back("slices2");
    }
    // Events at key frames (not the first; a few key frames apart).
    const int ne = r.weighted<int>({{0, 1}, {1, 3}, {2, 3}, {3, 2}});
    std::vector<int> used;
    int live = -1; // unknown, 0 joined recordings, 1 live restarts
    for (int e = 0; e < ne; ++e) {
        std::vector<int> cand;
        for (int k = 2; k < std::max(2, nk - 1); ++k) {
            if (std::all_of(used.begin(), used.end(), [&](int u) { return std::abs(k - u) >= 2; }))
                cand.push_back(k);
        }
        if (cand.empty())
            break;
        const int k = cand[size_t(r.below(int(cand.size())))];
        used.push_back(k);
        enum { step, steppic, concat, liveRestart, nomap, kglitch, gopahead, vrestart };
        int ev = r.weighted<int>({{step, 3}, {steppic, 1}, {concat, 2}, {liveRestart, 3}, {nomap, 2}, {kglitch, 1},
                                  {gopahead, 1}, {vrestart, 1}});
        if ((ev == liveRestart && live == 0) || (ev == concat && live == 1))
            ev = step;
        const int64_t sign = r.choice<int64_t>({1, -1});
        if (ev == step) {
            const int64_t dw = sign * r.choice<int64_t>({100, 300, 700, 1500, 3000, 10000, kHourMs});
            h.sets.push_back(ClockSet{k, dw});
            habits.push_back("step@" + num(k) + ":" + num(dw));
        } else if (ev == steppic) {
            const int lo = keys[size_t(k)] + 1;
            const int hi = k + 1 < nk ? keys[size_t(k + 1)] - 1 : int(pics.size()) - 1;
            if (hi < lo) {
                const int64_t dw = sign * r.choice<int64_t>({700, 2000});
                h.sets.push_back(ClockSet{k, dw});
                habits.push_back("step@" + num(k) + ":" + num(dw));
                continue;
            }
            const int pi = r.between(lo, hi);
            const int64_t dw = sign * r.choice<int64_t>({400, 1000, 2000, kHourMs});
            h.setsAtPicture.push_back(ClockSet{pi, dw});
            if (r.chance(0.6)) {
                h.maps = Habits::Maps::all;
                habits.push_back("maps->all");
            }
            habits.push_back("steppic@" + num(pi) + ":" + num(dw));
        } else if (ev == concat) {
            live = 0;
            Restart c;
            c.key = k;
            const int p0 = r.weighted<int>({{0, 2}, {1, 2}, {2, 1}});
            std::string what;
            if (p0 == 0) {
                c.pts0 = r.below64(kWrap33);
                what = num(c.pts0);
            } else if (p0 == 1) {
                c.back = true;
                c.backMs = r.choice<int64_t>({1000, 3000, 8000, -5000});
                what = "back:" + num(c.backMs);
            } else {
                what = "0";
            }
            c.gapMs = r.choice<int64_t>({500, 1000, 60000, 600000, kHourMs, -kHourMs});
            h.restarts.push_back(c);
            habits.push_back("concat@" + num(k) + ":" + what + "/" + num(c.gapMs));
        } else if (ev == liveRestart || ev == nomap) {
            const char* name = ev == nomap ? "nomap" : "live";
            if (ev == nomap)
                h.unmappedKeys.push_back(k);
            Restart c;
            c.key = k;
            c.back = true;
            if (live == 0) {
                c.backMs = r.choice<int64_t>({1000, 3000, 8000});
                c.gapMs = r.choice<int64_t>({60000, 1000});
                habits.push_back(std::string(name) + "@" + num(k) + ":concat");
            } else {
                live = 1;
                int64_t back = r.chance(0.25) ? int64_t(r.uniform(60, 300)) : int64_t(r.uniform(300, 10000));
                if (r.chance(0.2))
                    back = -back;
                c.backMs = back;
                habits.push_back(std::string(name) + "@" + num(k) + ":back" + num(back));
            }
            h.restarts.push_back(c);
        } else if (ev == kglitch) {
            const int64_t d = sign * r.choice<int64_t>({2000, 10000, kHourMs});
            h.shifts.push_back(Shift{k, d, k + 1, true, false});
            habits.push_back("kglitch@" + num(k) + ":" + num(d));
        } else if (ev == gopahead) {
            const int64_t d = r.choice<int64_t>({1500, 10000, -1500});
            const int n = r.choice({1, 1, 2});
            const bool audioToo = r.chance(0.5);
            h.shifts.push_back(Shift{k, d, std::min(k + n, nk - 1), false, audioToo});
            habits.push_back("gopahead@" + num(k) + ":" + num(d) + "/" + num(n) + (audioToo ? "/a" : ""));
        } else {
            const int64_t d = r.choice<int64_t>({-500, -2000, -kHourMs, 2 * kHourMs});
            h.shifts.push_back(Shift{k, d, -1, false, false});
            habits.push_back("vrestart@" + num(k) + ":" + num(d));
        }
    }
    h.live = live == 1;
    std::sort(h.restarts.begin(), h.restarts.end(), [](const Restart& a, const Restart& b) { return a.key < b.key; });
    std::sort(h.sets.begin(), h.sets.end(), [](const ClockSet& a, const ClockSet& b) { return a.at < b.at; });
    std::sort(h.setsAtPicture.begin(), h.setsAtPicture.end(),
              [](const ClockSet& a, const ClockSet& b) { return a.at < b.at; });
    std::sort(h.unmappedKeys.begin(), h.unmappedKeys.end());
    // Audio around the events: silent spans, jitter, tracks that start at
    // a restart.
    if (!h.audio.empty() && !used.empty()) {
        for (Audio& a : h.audio) {
            if (r.chance(0.2)) {
                const int k = used[size_t(r.below(int(used.size())))];
                a.mutes.push_back(
                    Audio::Mute{k - 1, r.choice<int64_t>({0, 500}), k, r.choice<int64_t>({100, 400, 1500})});
                habits.push_back("mute@" + num(k));
            }
        }
        if (r.chance(0.15)) {
            for (Audio& a : h.audio)
                a.jitter = true;
            h.jitterKeys = used;
            habits.push_back("ajit");
        }
        if (!h.restarts.empty()) {
            for (Audio& a : h.audio) {
                if (r.chance(0.15)) {
                    a.startKey = h.restarts[size_t(r.below(int(h.restarts.size())))].key;
                    habits.push_back("astart@" + num(a.startKey));
                }
            }
        }
    }
    if (r.chance(0.12)) {
        if (r.chance(0.5)) {
            h.cutPictures = r.between(1, 2 * gop);
            habits.push_back("cutpics" + num(h.cutPictures));
        } else {
            h.cutBytes = r.between(100, 20000);
            habits.push_back("cutbytes" + num(h.cutBytes));
        }
    }
    if (r.chance(0.03)) {
        h.noFirstMap = true;
        habits.push_back("nofirstmap");
    }
    if (h.restarts.empty() && r.chance(0.1)) {
        Second& s2 = h.second;
        s2.on = true;
        s2.frame = r.choice<int64_t>({3600, 3000, 7200});
        s2.gop = r.choice({12, 25, 50});
        s2.maps = r.chance(0.4);
        s2.mapsEvery = r.choice({1, 2});
        s2.offMs = r.choice<int64_t>({0, 13, 20});
        s2.muxMs = r.choice<int64_t>({0, 0, 100, -100});
        habits.push_back("sub" + num(90000 / s2.frame) + "g" + num(s2.gop) +
            (s2.maps ? "/maps" + num(s2.mapsEvery) : "") + (s2.offMs ? "/off" + num(s2.offMs) : "") +
            (s2.muxMs ? "/mux" + num(s2.muxMs) : ""));
    }
    if (r.chance(0.05)) {
        h.scr =
            r.choice({Habits::Scr::zero, Habits::Scr::wild, Habits::Scr::back, Habits::Scr::jump, Habits::Scr::fixed});
        habits.push_back("scr" + num(int(h.scr)));
    }
    if (r.chance(0.05)) {
        h.padding = r.choice({16, 100});
        habits.push_back("pad" + num(h.padding));
    }
    for (const std::string& s : habits)
        h.text += (h.text.empty() ? "" : " ") + s;
    return h;
}

} // namespace

Drawn drawStream(uint32_t seed)
{
    Rng r(seed);
    // A combination that writes no dated map before a picture is drawn
    // again from the same source.
    Drawn d;
    for (int attempt = 0; attempt < 20; ++attempt) {
        d.habits = drawOnce(r, seed);
        d.stream = write(d.habits);
        if (std::any_of(d.stream.frames.begin(), d.stream.frames.end(),
                        [](const Frame& f) { return f.kind == 'v' && f.mapped; }))
            break;
    }
    return d;
}

// ---- Writing ----

Written write(const Habits& h)
{
    Rng rnd(uint64_t(h.seed) * 0x9E3779B97F4A7C15ull + 1);
    const Video& v = h.video;
    const Codec codec = v.codec;
    const int64_t dur = h.slowMs ? 90 * h.slowMs : v.frame;
    const int64_t M = h.pts32 ? (int64_t(1) << 32) : kWrap33;
    std::vector<Pic> pics = layout(h.pictures, v.gop, v.bFrames, v.open, v.pyramid);
    const int N = h.pictures;
    const bool vfr = !h.gapsMs.empty() || h.jitterHighMs > 0;
    std::vector<int64_t> vt(static_cast<size_t>(N));
    int64_t acc = 0;
    for (int n = 0; n < N; ++n) {
        vt[size_t(n)] = acc;
        int64_t step = dur;
        if (!h.gapsMs.empty() && rnd.real() < h.spacingChance)
            step = 90 * h.gapsMs[size_t(rnd.below(int(h.gapsMs.size())))];
        else if (h.jitterHighMs > 0)
            step = 90 * int64_t(rnd.between(h.jitterLowMs, h.jitterHighMs));
        acc += step;
    }
    // Recordings and clock sets, by key index in decode order.
    std::map<int, const Restart*> concat;
    for (const Restart& c : h.restarts)
        concat[c.key] = &c;
    std::map<int, int64_t> steps, stepsPic;
    for (const ClockSet& c : h.sets)
        steps[c.at] += c.ms;
    for (const ClockSet& c : h.setsAtPicture)
        stepsPic[c.at] += c.ms;
    std::vector<Segment> segs = {Segment{0, h.startPts, 0, 0}};
    int keyIndex = -1;
    int seg = 0;
    int64_t clockOff = 0, gapAcc = 0;
    for (size_t pi = 0; pi < pics.size(); ++pi) {
        Pic& p = pics[pi];
        if (auto it = stepsPic.find(int(pi)); it != stepsPic.end()) {
            clockOff += it->second;
            p.step = true;
        }
        if (p.key) {
            ++keyIndex;
            if (auto it = concat.find(keyIndex); it != concat.end() && keyIndex > 0) {
                const Restart& c = *it->second;
                int64_t p0 = c.pts0;
                if (c.back) {
                    const Segment& s = segs[size_t(seg)];
                    p0 = s.pts0 + (vt[size_t(p.n)] - s.r0) - c.backMs * 90;
                }
                gapAcc += c.gapMs * 90;
                segs.push_back(Segment{vt[size_t(p.n)], p0, gapAcc, 0});
                seg = int(segs.size()) - 1;
                p.newseg = true;
            }
            if (auto it = steps.find(keyIndex); it != steps.end()) {
                clockOff += it->second;
                p.step = true;
            }
            p.kidx = keyIndex;
        }
        p.seg = seg;
        p.off = clockOff;
        p.gop = keyIndex;
    }
    for (Pic& p : pics) {
        const Segment& s = segs[size_t(p.seg)];
        p.r = vt[size_t(p.n)];
        p.pts = s.pts0 + (p.r - s.r0);
        const int64_t rd = vfr ? p.r : int64_t(p.dec) * dur;
        p.dts = s.pts0 + (rd - s.r0);
    }
    for (size_t i = 0; i < segs.size(); ++i)
        segs[i].r1 = i + 1 < segs.size() ? segs[i + 1].r0 : vt[size_t(N - 1)] + dur;
    // The clock's offset over real time: it changes where a picture sets it.
    std::vector<std::pair<int64_t, int64_t>> stepr;
    for (size_t i = 0; i < pics.size(); ++i) {
        if (pics[i].step || pics[i].newseg || i == 0)
            stepr.push_back({pics[i].r, pics[i].off});
    }
    std::sort(stepr.begin(), stepr.end());
    const auto offAt = [&](int64_t r) {
        int64_t o = 0;
        for (const auto& s : stepr) {
            if (s.first <= r)
                o = s.second;
        }
        return o;
    };
    const auto segOf = [&](int64_t r) {
        int k = 0;
        for (size_t i = 0; i < segs.size(); ++i) {
            if (segs[i].r0 <= r)
                k = int(i);
        }
        return k;
    };
    for (Pic& p : pics)
        p.wall = p.r + segs[size_t(p.seg)].gap + 90 * offAt(p.r);
    std::map<int, int64_t> kr;
    for (const Pic& p : pics) {
        if (p.key)
            kr[p.kidx] = p.r;
    }
    const auto keyR = [&](int k) { return kr.count(k) ? kr[k] : kNever; };
    struct AudioShift {
        int64_t lo, hi, ticks;
    };
    std::vector<AudioShift> ashift;
    for (const Shift& s : h.shifts) {
        for (Pic& p : pics) {
            if (p.gop >= s.from && (s.to < 0 || p.gop < s.to) && (!s.keyOnly || (p.key && p.kidx == s.from)))
                p.wsh += s.ms * 90;
        }
        if (s.audioToo)
            ashift.push_back({keyR(s.from), s.to >= 0 && kr.count(s.to) ? kr[s.to] : kNever, s.ms * 90});
    }
    std::vector<int64_t> jitT;
    for (int k : h.jitterKeys) {
        for (int64_t o : {-300, -120, -40, 0, 40, 120, 300, 700})
            jitT.push_back(keyR(k) + o * 90);
    }

    // Access units: what each picture holds, built as it is written.
    struct UnitPlan {
        Slice kind = Slice::p;
        int size = 0;
        bool sei = false;
    };
    std::vector<UnitPlan> plans(pics.size());
    for (size_t i = 0; i < pics.size(); ++i) {
        const Pic& p = pics[i];
        UnitPlan& u = plans[i];
        u.kind = p.key ? (codec == Codec::h265 && v.open && p.kidx > 0 ? Slice::i : Slice::idr)
                       : p.reference ? Slice::p : Slice::b;
        u.sei = p.key && h.sei && (!h.seiEveryOther || p.kidx % 2 == 1);
        if (v.tiny)
            u.size = p.key ? rnd.between(60, 120) : rnd.between(8, 30);
        else if (p.key)
            u.size = rnd.between(400, 2500);
        else if (p.reference)
            u.size = rnd.between(30, 300);
        else
            u.size = rnd.between(16, 100);
    }
    const Bytes sps = codec == Codec::h264 ? h264Sps() : h265Sps();
    const Bytes vps = h265Vps();
    const Bytes pps = codec == Codec::h264 ? h264Pps() : h265Pps();
    const Bytes sei = h.sei ? writerSei(codec, h.sei) : Bytes();
    const auto buildUnit = [&](Bytes& au, bool key, Slice kind, bool withSei, int frameNum, int size, int slices) {
        au.clear();
        if (!h.noDelimiter) {
            if (codec == Codec::h264)
                put(au, {0, 0, 0, 1, 0x09, 0xF0});
            else
                put(au, {0, 0, 0, 1, 0x46, 0x01, 0x50});
        }
        if (key) {
            if (codec == Codec::h265)
                put(au, vps);
            put(au, sps);
            put(au, pps);
            if (withSei)
                put(au, sei);
        }
        if (slices == 2) {
            slice(au, codec, kind, true, frameNum, size / 2, rnd);
            slice(au, codec, kind, false, frameNum, size - size / 2, rnd);
        } else {
            slice(au, codec, kind, true, frameNum, size, rnd);
        }
    };

    std::vector<Item> items;
    items.reserve(pics.size() * 3);
    for (size_t i = 0; i < pics.size(); ++i) {
        const Pic& p = pics[i];
        const Segment& s = segs[size_t(p.seg)];
        const int64_t rm = p.dts - s.pts0 + s.r0;
        items.push_back(Item{h.live ? 0 : p.seg, double(h.live ? rm : p.dts) - 0.5, double(i), 'v', i});
    }
    std::vector<Packet> packets;
    for (size_t ti = 0; ti < h.audio.size(); ++ti) {
        const Audio& a = h.audio[ti];
        const int64_t adur = audioTicks(a);
        const int per = a.perPes;
        const int64_t aoff = a.muxMs * 90;
        const int64_t apts = a.ptsMs * 90;
        const int64_t start = a.startKey >= 0 ? keyR(a.startKey) : a.startMs * 90;
        std::vector<std::pair<int64_t, int64_t>> mutes;
        for (const Audio::Mute& mu : a.mutes)
            mutes.push_back({keyR(mu.k1) + mu.d1 * 90, mu.k2 >= 0 ? keyR(mu.k2) + mu.d2 * 90 : kNever});
        int k = 0;
        int pesIndex = 0;
        for (size_t si = 0; si < segs.size(); ++si) {
            const Segment& s = segs[si];
            int64_t r = s.r0;
            while (r + adur * per <= s.r1) {
                const bool muted = std::any_of(mutes.begin(), mutes.end(), [&](const auto& m) {
                    return m.first <= r && r < m.second;
                });
                if (r < start || muted) {
                    r += adur * per;
                    continue;
                }
                Packet pk;
                pk.kind = 'a';
                pk.id = a.id;
                pk.track = int(ti);
                pk.frame = k;
                pk.frames = per;
                k += per;
                int64_t ra = r + apts;
                if (a.jitter && r > s.r0 &&
                    std::any_of(jitT.begin(), jitT.end(), [&](int64_t t) { return r <= t && t < r + adur * per; }))
                    ra = r - adur * per - 450 + apts;
                pk.pts = s.pts0 + (ra - s.r0);
                const int64_t ptsMux = s.pts0 + (r + apts - s.r0);
                for (const AudioShift& sh : ashift) {
                    if (sh.lo <= ra && ra < sh.hi)
                        pk.pts += sh.ticks;
                }
                pk.r = ra;
                pk.seg = int(si);
                pk.timed = !a.neverTimed && !(a.untimedEvery && pesIndex % a.untimedEvery == a.untimedEvery - 1);
                pk.wall = ra + s.gap + 90 * offAt(ra);
                packets.push_back(pk);
                items.push_back(Item{h.live ? 0 : int(si), double(h.live ? r + apts + aoff : ptsMux + aoff),
                                     1e9 + double(ti) * 1e7 + pesIndex, 'a', packets.size() - 1});
                ++pesIndex;
                r += adur * per;
            }
        }
    }
    if (h.data.on) {
        for (size_t si = 0; si < segs.size(); ++si) {
            const Segment& s = segs[si];
            for (int64_t r = s.r0 + h.data.firstMs * 90; r < s.r1; r += int64_t(h.data.everyMs) * 90) {
                Packet pk;
                pk.kind = 'd';
                pk.id = 0xBD;
                pk.pts = s.pts0 + (r - s.r0);
                pk.r = r;
                pk.seg = int(si);
                pk.timed = h.data.timed;
                pk.wall = r + s.gap + 90 * offAt(r);
                packets.push_back(pk);
                items.push_back(Item{h.live ? 0 : int(si), double(h.live ? r : pk.pts) + double(h.data.muxMs * 90),
                                     2e9 + double(r), 'd', packets.size() - 1});
            }
        }
    }
    // The second video stream, over the first recording's time line.
    std::vector<Pic> second;
    std::vector<int> secondSizes;
    if (h.second.on) {
        const Second& s2 = h.second;
        const Segment& s0 = segs[0];
        const int64_t end = vt[size_t(N - 1)] + dur;
        const int64_t so = s2.offMs * 90;
        int k2 = -1;
        for (int n2 = 0;; ++n2) {
            const int64_t r = n2 * s2.frame + so;
            if (r >= end)
                break;
            Pic p;
            p.second = true;
            p.n = n2;
            p.key = n2 % s2.gop == 0;
            p.r = r;
            p.pts = s0.pts0 + r;
            p.dts = p.pts;
            p.seg = 0;
            p.wall = r + s0.gap + 90 * offAt(r);
            if (p.key) {
                ++k2;
                p.kidx = k2;
                if (s2.maps && k2 % s2.mapsEvery == 0) {
                    p.mapped = true;
                    utcFields(h.t0 + floorDiv(p.wall, 90), p.map);
                    if (h.wholeSeconds)
                        p.map[6] = 0;
                }
            }
            second.push_back(p);
            secondSizes.push_back(p.key ? rnd.between(200, 800) : rnd.between(20, 120));
            items.push_back(Item{0, double(p.dts) - 0.5 + double(s2.muxMs * 90), 5e8 + n2, 's', second.size() - 1});
        }
    }
    const auto byMux = [](const Item& x, const Item& y) {
        if (x.seg != y.seg)
            return x.seg < y.seg;
        if (x.mux != y.mux)
            return x.mux < y.mux;
        return x.order < y.order;
    };
    std::stable_sort(items.begin(), items.end(), byMux);
    // Maps: which pictures get one, and its date.
    int64_t nextSec = 0;
    bool gopDated = false;
    int gopMap[7] = {};
    for (size_t i = 0; i < pics.size(); ++i) {
        Pic& p = pics[i];
        bool want = false;
        if (h.maps == Habits::Maps::all || h.maps == Habits::Maps::allgop) {
            want = true;
        } else if (p.key) {
            if (h.maps == Habits::Maps::idr) {
                want = true;
            } else if (h.maps == Habits::Maps::gops) {
                want = p.kidx % h.mapsEvery == 0;
            } else {
                const int64_t S = int64_t(h.mapsEvery) * 90000;
                if (p.r >= nextSec) {
                    want = true;
                    nextSec = (floorDiv(p.r, S) + 1) * S;
                }
            }
        }
        if (p.key && (p.step || p.newseg))
            want = true;
        if (h.noFirstMap && i == 0)
            want = false;
        if (p.key && std::binary_search(h.unmappedKeys.begin(), h.unmappedKeys.end(), p.kidx))
            want = false;
        if (!want)
            continue;
        int c[7];
        utcFields(h.t0 + floorDiv(p.wall, 90), c);
        if (h.wholeSeconds)
            c[6] = 0;
        if (h.maps == Habits::Maps::allgop) {
            if (p.key) {
                std::copy(c, c + 7, gopMap);
                gopDated = true;
            }
            if (gopDated)
                std::copy(gopMap, gopMap + 7, c);
        }
        p.mapped = true;
        std::copy(c, c + 7, p.map);
    }
    if (h.mapLeadMs > 0) {
        // A map ahead of its picture stays behind the picture before it
        // (of either stream), however close that one came.
        std::vector<Item> extra;
        const Item* before = nullptr;
        for (const Item& it : items) {
            if (it.kind != 'v' && it.kind != 's')
                continue;
            if (it.kind == 'v' && pics[it.index].mapped) {
                double lead = std::min(double(h.mapLeadMs * 90), 0.9 * double(dur));
                if (before && before->seg == it.seg)
                    lead = std::min(lead, 0.9 * (it.mux - before->mux));
                extra.push_back(Item{it.seg, it.mux - lead, it.order - 0.25, 'm', it.index});
            }
            before = &it;
        }
        items.insert(items.end(), extra.begin(), extra.end());
        std::stable_sort(items.begin(), items.end(), byMux);
    }

    std::vector<MapEntry> entries = {{codec == Codec::h265 ? 0x24 : 0x1B, 0xE0, videoDescriptor(320, 240, dur)}};
    std::vector<int> ids = {0xE0};
    if (h.second.on) {
        entries.push_back({codec == Codec::h265 ? 0x24 : 0x1B, 0xE1, videoDescriptor(320, 240, h.second.frame)});
        ids.push_back(0xE1);
    }
    for (const Audio& a : h.audio) {
        entries.push_back({isAac(a) ? 0x0F : a.kind == Audio::ulaw ? 0x90 : 0x91, a.id,
                           audioDescriptor(a.kind == Audio::aac16 ? 16000 : a.kind == Audio::aac48 ? 48000 : 8000,
                                           isAac(a) ? 32000 : 64000)});
        ids.push_back(a.id);
    }
    const MapWriter maps(ids, entries);
    Rng scrRandom(uint64_t(h.seed) + 7);
    int64_t packs = 0;
    const auto scr = [&](int64_t x) {
        ++packs;
        switch (h.scr) {
        case Habits::Scr::zero: return int64_t(0);
        case Habits::Scr::wild: return scrRandom.below64(kWrap33);
        case Habits::Scr::back: return packs > int64_t(items.size()) / 2 ? x - 20 * 90000 : x;
        case Habits::Scr::jump: return packs % 40 == 0 ? x + int64_t(3600) * 90000 : x;
        case Habits::Scr::fixed: return int64_t(12345);
        default: return x;
        }
    };
    Written out;
    out.t0 = h.t0;
    Bytes& bytes = out.bytes;
    size_t estimate = 4096;
    for (const UnitPlan& u : plans)
        estimate += size_t(u.size) + 120 + (u.sei ? sei.size() : 0);
    for (const Packet& pk : packets)
        estimate += 40 + (pk.track >= 0 ? size_t(pk.frames) * audioFrameSize(h.audio[size_t(pk.track)], 0) + 16 : 52);
    bytes.reserve(estimate + estimate / 2);
    out.frames.reserve(items.size());
    const auto putMap = [&](const int c[7], int64_t at) { maps.write(bytes, c, wrapped(scr(at), M)); };
    const auto putPack = [&](int64_t at) { putPackHeader(bytes, wrapped(scr(at), M)); };

    std::vector<int64_t> stepMaps; // real times of the clock sets whose map is out
    const auto isEdge = [&](int64_t r, int segment) {
        return !stepMaps.empty() && r < stepMaps.back() && segment == segOf(stepMaps.back());
    };
    // Pictures over several packs: a cut inside one leaves packs of it
    // that a reader may make a picture of.
    std::vector<std::pair<int64_t, int64_t>> spread;
    Bytes au;
    std::vector<size_t> starts;
    std::vector<std::pair<size_t, size_t>> chunks; // [from, to) of the unit
    // Where the pack of each frame's map starts: a cut there loses the map.
    std::vector<int64_t> mapPacks;
    mapPacks.reserve(items.size());
    int vcount = 0;
    for (const Item& it : items) {
        if (it.kind == 'v' && vcount < h.cutPictures) {
            ++vcount;
            continue;
        }
        if (h.cutPictures && vcount < h.cutPictures)
            continue;
        const int64_t offset = int64_t(bytes.size());
        if (it.kind == 'm') {
            Pic& p = pics[it.index];
            putMap(p.map, int64_t(it.mux));
            p.mapOut = true;
            p.mapAt = offset;
            if (p.step)
                stepMaps.push_back(p.r);
            continue;
        }
        if (it.kind == 'v') {
            ++vcount;
            Pic& p = pics[it.index];
            const UnitPlan& plan = plans[it.index];
            buildUnit(au, p.key, plan.kind, plan.sei, int(it.index) & 15, plan.size, h.slices);
            chunks.clear();
            size_t stampAt = 0;
            if (h.split == Habits::Split::nal) {
                nalStarts(au, starts);
                for (size_t k = 0; k + 1 < starts.size(); ++k) {
                    chunks.push_back({starts[k], starts[k + 1]});
                    if (h.ptsOnSlice && stampAt == 0 && isSlice(codec, au, starts[k]))
                        stampAt = k;
                }
            } else {
                const size_t m = h.split == Habits::Split::size ? size_t(h.splitSize) : 65400;
                for (size_t q = 0; q < au.size(); q += m)
                    chunks.push_back({q, std::min(au.size(), q + m)});
            }
            // A key frame over several packs, each behind a map: its
            // chunks go into that many packs.
            size_t packsOf = 1;
            if (h.innerPacks > 1 && p.key && p.mapped) {
                if (chunks.size() < size_t(h.innerPacks)) {
                    const size_t m = (au.size() + size_t(h.innerPacks) - 1) / size_t(h.innerPacks);
                    chunks.clear();
                    for (size_t q = 0; q < au.size(); q += m)
                        chunks.push_back({q, std::min(au.size(), q + m)});
                    stampAt = 0;
                }
                packsOf = std::min(chunks.size(), size_t(h.innerPacks));
            }
            const bool timed = !(h.untimedPictures > 0 && !p.key &&
                                 (h.untimedPictures == 1 || it.index % size_t(h.untimedPictures) == 1));
            const int64_t vpts = wrapped(p.pts + p.wsh, M);
            const int64_t vdts = wrapped(p.dts + p.wsh, M);
            const size_t n = chunks.size();
            for (size_t k = 0; k < packsOf; ++k) {
                if (k == 0) {
                    if (p.mapped && !p.mapOut) {
                        putMap(p.map, p.dts - 3600);
                        if (p.step)
                            stepMaps.push_back(p.r);
                    } else {
                        putPack(p.dts - 3600);
                    }
                } else {
                    // The time the map was written at.
                    int c[7];
                    std::copy(p.map, p.map + 7, c);
                    if (!h.wholeSeconds && h.maps != Habits::Maps::allgop)
                        utcFields(utcMs(c[0], c[1], c[2], c[3], c[4], c[5], c[6]) + int64_t(k) * h.innerStepMs, c);
                    putMap(c, p.dts - 3600);
                }
                for (size_t q = k * n / packsOf; q < (k + 1) * n / packsOf; ++q)
                    putPes(bytes, 0xE0, au.data() + chunks[q].first, chunks[q].second - chunks[q].first,
                           timed && (q == stampAt || h.ptsAll), vpts, !h.noDts, vdts, q == stampAt);
            }
            if (packsOf > 1)
                spread.push_back({offset, int64_t(bytes.size())});
            if (h.padding) {
                put(bytes, {0, 0, 1, 0xBE, uint8_t(h.padding >> 8), uint8_t(h.padding)});
                bytes.insert(bytes.end(), size_t(h.padding), 0xFF);
                put(bytes, {0, 0, 1, 0xBF, 0, 20});
                bytes.insert(bytes.end(), 20, 0);
            }
            Frame f;
            f.kind = 'v';
            f.id = 0xE0;
            f.timed = timed;
            f.pts = vpts;
            f.wall = p.wall;
            f.key = p.key;
            f.mapped = p.mapped;
            f.offset = offset;
            f.edge = isEdge(p.r, p.seg);
            out.frames.push_back(f);
            mapPacks.push_back(p.mapOut ? p.mapAt : offset);
            continue;
        }
        if (it.kind == 's') {
            const Pic& p = second[it.index];
            if (p.mapped)
                putMap(p.map, p.dts - 3600);
            else
                putPack(p.dts - 3600);
            buildUnit(au, p.key, p.key ? Slice::idr : Slice::p, false, p.n & 15, secondSizes[it.index], 1);
            putPes(bytes, 0xE1, au.data(), au.size(), true, wrapped(p.pts, M), false, 0, true);
            Frame f;
            f.kind = 'v';
            f.id = 0xE1;
            f.pts = wrapped(p.pts, M);
            f.wall = p.wall;
            f.key = p.key;
            f.mapped = p.mapped;
            f.offset = offset;
            f.edge = isEdge(p.r, 0);
            out.frames.push_back(f);
            mapPacks.push_back(offset);
            continue;
        }
        const Packet& pk = packets[it.index];
        putPack(pk.pts - 1800);
        if (pk.track >= 0) {
            const Audio& a = h.audio[size_t(pk.track)];
            size_t n = 0;
            for (int j = 0; j < pk.frames; ++j)
                n += audioFrameSize(a, pk.frame + j);
            putPes(bytes, pk.id, nullptr, n, pk.timed, wrapped(pk.pts, M), false, 0, true);
            for (int j = 0; j < pk.frames; ++j)
                putAudioFrame(bytes, a, pk.frame + j);
        } else {
            static const char text[] =
                "\x01\x02smart-data\x03\x01\x02smart-data\x03\x01\x02smart-data\x03\x01\x02smart-data\x03";
            putPes(bytes, pk.id, reinterpret_cast<const uint8_t*>(text), sizeof text - 1, pk.timed, wrapped(pk.pts, M),
                false, 0, true);
        }
        Frame f;
        f.kind = pk.kind;
        f.id = pk.id;
        f.timed = pk.timed;
        f.pts = wrapped(pk.pts, M);
        f.wall = pk.wall;
        f.offset = offset;
        f.edge = isEdge(pk.r, pk.seg);
        out.frames.push_back(f);
        mapPacks.push_back(offset);
    }
    put(bytes, {0, 0, 1, 0xB9});
    if (h.cutBytes > 0) {
        int64_t cut = std::min<int64_t>(h.cutBytes, int64_t(bytes.size()));
        for (const auto& span : spread) {
            if (span.first < cut && cut < span.second)
                cut = span.second;
        }
        bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        std::vector<Frame> kept;
        for (size_t i = 0; i < out.frames.size(); ++i) {
            Frame f = out.frames[i];
            if (f.offset < cut)
                continue;
            // A map ahead in a pack the cut began or took dates nothing.
            if (mapPacks[i] < cut)
                f.mapped = false;
            f.offset -= cut;
            kept.push_back(f);
        }
        out.frames.swap(kept);
    }
    for (Frame& f : out.frames) {
        f.tolLow = h.wholeSeconds ? -1002 : -2;
        f.tolHigh = 2;
    }
    return out;
}

} // namespace CalendarStream
