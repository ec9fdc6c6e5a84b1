#include "mediaparser/streamanalzyer/StreamTypeDetector.h"

#include <climits>
#include <cstring>

#include "mediaparser/streamanalzyer/HikPrivateCheck.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/psstream/PSStream.h"
#include "mediaparser/streamanalzyer/zvavstream/ZLAVStream.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int kEnoughProbe = 4096;

// n bytes at pos, or null when the window cannot supply them. Positions
// come from the data and are checked in 64 bits.
const uint8_t* bytesAt(CLogicData* d, int64_t pos, int64_t n)
{
    if (pos < 0 || n <= 0 || pos + n > d->size())
        return nullptr;
    return d->getPointer(int(pos), int(n));
}

bool be32At(CLogicData* d, int64_t pos, uint32_t& v)
{
    const uint8_t* q = bytesAt(d, pos, 4);
    if (!q)
        return false;
    v = readBE32(q);
    return true;
}

bool le32At(CLogicData* d, int64_t pos, uint32_t& v)
{
    const uint8_t* q = bytesAt(d, pos, 4);
    if (!q)
        return false;
    v = readLE32(q);
    return true;
}

bool le16At(CLogicData* d, int64_t pos, uint16_t& v)
{
    const uint8_t* q = bytesAt(d, pos, 2);
    if (!q)
        return false;
    v = readLE16(q);
    return true;
}

int32_t bump(int32_t& counter, int32_t by)
{
    counter = counter > INT32_MAX - by ? INT32_MAX : counter + by;
    return counter;
}

bool isOlderStartCode(uint32_t v)
{
    return v == 0x1FA || v == 0x1FB || v == 0x1FC || v == 0x1FD || v == 0x1F0;
}

bool isProgramStreamCode(uint32_t v)
{
    return isPSStartCode(v);
}

bool isRmTag(uint32_t v)
{
    return v == fourcc(".RMF") || v == fourcc("CONT") || v == fourcc("DATA") ||
           v == fourcc("INDX") || v == fourcc("MDPR") || v == fourcc("PROP");
}

// {8CABDCA1-A947-11CF-8EE4-00C00C205365} and {ABD3D211-A9BA-11CF-8EE6-00C00C205365} as stored.
const uint8_t kAsfGuid[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                              0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const uint8_t kIfvGuid[16] = {0x11, 0xD2, 0xD3, 0xAB, 0xBA, 0xA9, 0xCF, 0x11,
                              0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

} // namespace

int StreamTypeDetector::detect(CLogicData* probe)
{
    if (!probe)
        return 0;
    const int size = probe->size();
    // The older-stream test of an ordinary word reads only the first word
    // of the window, which does not change during the scan: read once.
    m_olderHead = olderHeadOf(probe);
    // A window that begins with an older start code decides at its first
    // word; one that was cleared or moved is not the one passed before.
    const bool resume = !m_enoughData && m_olderHead == 0 && probe == m_resumeProbe && m_resumeEnd <= size &&
                        probe->baseOffset() == m_resumeBase && probe->clearCount() == m_resumeClears;
    if (!resume) {
        if (!m_enoughData)
            clearStatistics();
        m_replay.clear();
        m_resumeEnd = 0;
    }
    int r = 0;
    for (const int at : m_replay) {
        uint32_t w = 0xFFFFFFFFu;
        for (int k = at - 3; k <= at; ++k)
            w = w << 8 | (k >= 0 ? probe->byteAt(k) : 0xFF);
        if ((r = decideWord(probe, w, at - 3)) != 0)
            break;
    }
    int i = m_resumeEnd;
    uint32_t w = 0xFFFFFFFFu;
    for (int k = i - 3; k < i; ++k)
        w = w << 8 | (k >= 0 ? probe->byteAt(k) : 0xFF);
    for (; r == 0 && i < size; ++i) {
        w = w << 8 | probe->byteAt(i);
        r = decideWord(probe, w, i - 3);
        if (r == 0 && w >= 0x100 && w <= 0x1FF)
            addStartCode(uint8_t(w));
        if (r != 0)
            break;
        if (!m_enoughData && wordTakenByAStep(w))
            m_replay.push_back(i);
    }
    m_olderHead = kOlderHeadUnknown;
    if (size >= kEnoughProbe)
        m_enoughData = true;
    if (r != 0 || m_enoughData) {
        m_resumeProbe = nullptr;
        m_replay.clear();
        m_resumeEnd = 0;
    }
    if (r != 0)
        return r;
    if (m_enoughData) {
        r = decideFromStatistics();
        const int keep = i - 1 - 3;
        probe->consume(keep > 0 ? keep : 0);
        return r;
    }
    probe->consume(0);
    m_resumeProbe = probe;
    m_resumeEnd = size;
    m_resumeBase = probe->baseOffset();
    m_resumeClears = probe->clearCount();
    return 0;
}

bool StreamTypeDetector::wordTakenByAStep(uint32_t w)
{
    switch (w) {
    case fourcc("RIFF"):
    case fourcc("ZVII"):
    case fourcc("ZVAV"):
    case fourcc("zvav"):
    case fourcc("ZVPT"):
    case 0x000001F2:
    case 0x000001F0:
    case fourcc("SSAV"):
    case 0xFFFFFFFF:
    case 0xA1DCAB8C:
    case fourcc("ftyp"):
    case fourcc("moov"):
    case fourcc("mdat"):
    case 0x1A45DFA3:
    case fourcc("HKH4"):
    case fourcc("4HKH"):
    case fourcc("KJWN"):
    case fourcc("NWJK"):
    case fourcc("ZLAV"):
    case fourcc("zlav"):
    case fourcc("####"):
    case 0x57130000:
    case fourcc("HHDV"):
    case 0x0000010B:
    case 0x0000010E:
    case fourcc("DALI"):
    case 0x55AAAA55:
    case fourcc("LVFF"):
    case fourcc("lvf "):
    case fourcc("pu80"):
    case 0x01000000:
    case fourcc("STAR"):
    case fourcc("FGGF"):
    case fourcc("MDVR"):
    case 0x000D5354:
    case fourcc("LAUN"):
    case 0x11D2D3AB:
    case 0x10000902:
    case 0x90000902:
    case 0x00000002:
    case fourcc("HKMI"):
    case fourcc("IMKH"):
    case fourcc("KAER"):
        return true;
    default:
        break;
    }
    return isOlderStartCode(w) || isProgramStreamCode(w) || isRmTag(w) || (w >> 24) == 0x47 ||
           (w & 0xFFFFFF00u) == fourcc("FLV\0") || (w & 0xFFFFFF00u) == 0x4A565300;
}

void StreamTypeDetector::addStartCode(uint8_t code)
{
    if (m_startCodes.size() >= kMaxStartCodes)
        m_startCodes.erase(m_startCodes.begin(), m_startCodes.begin() + kMaxStartCodes / 2);
    m_startCodes.push_back(code);
}

int StreamTypeDetector::decideWord(CLogicData* d, uint32_t w, int p)
{
    uint32_t v = 0;
    // Signatures that decide alone.
    if (w == fourcc("RIFF")) {
        if (be32At(d, int64_t(p) + 8, v)) {
            if (v == fourcc("AVI "))
                return 14;
            if (v == fourcc("WAVE"))
                return 17;
        }
        return tail(d, w, p);
    }
    if (w == fourcc("ZVII") && p == 0)
        return 8;
    if (w == fourcc("ZVAV") || w == fourcc("zvav")) {
        if (checkZVAVHeader(bytesAt(d, p, 24)))
            return 8;
        return tail(d, w, p);
    }

    if (int r = olderStreamChecks(d, w, p))
        return r;

    const int64_t pp = p;
    switch (w) {
    case 0x000001F2:
        return bump(m_f2, 1) > 5 ? 194 : tail(d, w, p);
    case 0x000001F0:
        if (f0Check(d, p)) {
            const int32_t before = m_f0;
            bump(m_f0, 1);
            if (before > 10)
                return 194;
        }
        return tail(d, w, p);
    case fourcc("SSAV"): {
        uint32_t n = 0;
        if (le32At(d, pp + 21, n) && be32At(d, pp + 25 + n, v) && v == fourcc("SSAV"))
            return 149;
        return tail(d, w, p);
    }
    case 0xFFFFFFFF:
        if (le32At(d, pp + 4, v) && (v == 1 || v == 3))
            bump(m_ff, 1);
        return m_ff >= 3 ? 152 : tail(d, w, p);
    default:
        break;
    }
    if (isProgramStreamCode(w))
        return psCheck(d, p) ? 7 : tail(d, w, p);
    if (w == 0xA1DCAB8C) {
        const uint8_t* g = bytesAt(d, p, 16);
        return g && memcmp(g, kAsfGuid, 16) == 0 ? 9 : tail(d, w, p);
    }
    if (w == fourcc("ftyp") || w == fourcc("moov") || w == fourcc("mdat"))
        return bump(m_box, 1) >= 2 ? 15 : tail(d, w, p);
    if (w == 0x1A45DFA3)
        return p == 0 ? 19 : tail(d, w, p);
    // The file header's marker, as written in the stream and as the older
    // detection spelt it.
    if (w == fourcc("4HKH") || w == fourcc("HKH4"))
        return p == 0 ? 144 : tail(d, w, p);
    if ((w & 0xFFFFFF00u) == fourcc("FLV\0"))
        return p == 0 ? 18 : tail(d, w, p);
    if (w == fourcc("NWJK") || w == fourcc("KJWN")) {
        const uint8_t* q = bytesAt(d, p, 16);
        if (q && (q[11] == 0x40 || q[11] == 0x62 || q[11] == 0x10 || q[11] == 0x51 || q[11] == 0x52))
            return 147;
        return tail(d, w, p);
    }
    if ((w >> 24) == 0x47)
        return tsCheck(d, p) ? 12 : tail(d, w, p);
    if (w == fourcc("ZLAV") || w == fourcc("zlav"))
        return checkZVAVHeader(bytesAt(d, p, 24)) ? 150 : tail(d, w, p);
    if (w == fourcc("####")) {
        if (bytesAt(d, p, 13) && be32At(d, pp + 4, v) && be32At(d, pp + v, v) && v == fourcc("####"))
            return 154;
        return tail(d, w, p);
    }
    if (w == 0x57130000)
        return bump(m_w5713, 1) > 5 ? 135 : tail(d, w, p);
    if (w == fourcc("HHDV"))
        return p == 0 ? 130 : tail(d, w, p);
    if (w == 0x0000010B || w == 0x0000010E) {
        const uint8_t* q = bytesAt(d, p, 44);
        if (q && readLE32(q + 12) == 0x06070809 && readLE32(q + 40) == 0x0A0B0C0D)
            return 130;
        return tail(d, w, p);
    }
    if (w == fourcc("DALI")) {
        const uint8_t* q = bytesAt(d, p, 7);
        if (q && (memcmp(q, "DALI264", 7) == 0 || memcmp(q, "DALIMP4", 7) == 0))
            return 133;
        return tail(d, w, p);
    }
    if (w == 0x55AAAA55)
        return bump(m_55aa, 1) > 5 ? 133 : tail(d, w, p);
    if (w == fourcc("LVFF") || w == fourcc("lvf "))
        return bump(m_lvff, 1) >= 2 ? 134 : tail(d, w, p);
    if (w == fourcc("pu80"))
        return bump(m_pu80, 5) > 10 ? 138 : tail(d, w, p);
    if (w == 0x01000000) {
        const uint8_t* a = bytesAt(d, p, 24);
        if (a && readLE32(a) == 1 && readLE32(a + 4) == 1) {
            const uint8_t* b = bytesAt(d, pp + 24 + readLE32(a + 16), 24);
            if (b && readLE32(b) == 1 && readLE32(b + 4) == 1)
                return 138;
        }
        return tail(d, w, p);
    }
    if (w == fourcc("STAR"))
        return bump(m_star, 5) > 10 ? 146 : tail(d, w, p);
    if (w == fourcc("FGGF"))
        return bump(m_star, 5) >= 10 ? 146 : tail(d, w, p);
    if ((w & 0xFFFFFF00u) == 0x4A565300)
        return bump(m_jvs, 1) > 5 ? 142 : tail(d, w, p);
    if (w == fourcc("MDVR")) {
        if (pp + 4 < d->size() && pp + 4 >= 0 && d->byteAt(p + 4) == 'X')
            return 137;
        return 22;
    }
    if (w == 0x000D5354) {
        uint32_t n = 0;
        if (le32At(d, pp + 4, n) && be32At(d, pp + 32 + n, v) && v == 0x000D5354)
            return 143;
        return tail(d, w, p);
    }
    if (w == fourcc("LAUN")) {
        const uint8_t* q = bytesAt(d, p, 60);
        return q && memcmp(q, "LAUNCHDIGITAL", 13) == 0 ? 131 : tail(d, w, p);
    }
    if (w == 0x11D2D3AB) {
        const uint8_t* g = bytesAt(d, p, 16);
        return g && memcmp(g, kIfvGuid, 16) == 0 ? 140 : tail(d, w, p);
    }
    if (rmCheck(d, w, p))
        return 30;
    return tail(d, w, p);
}

int StreamTypeDetector::tail(CLogicData* d, uint32_t w, int p)
{
    const int64_t pp = p;
    if (w == 0x10000902 || w == 0x90000902)
        return bump(m_0902, 1) >= 5 ? 139 : 0;
    if (w == 0x00000002) {
        uint32_t n = 0;
        uint32_t v = 0;
        if (bytesAt(d, p, 32) && le32At(d, pp + 20, n) && be32At(d, pp + 32 + n, v) &&
            (v == 2 || v == 0x00011600 || v == 0x0001A000))
            return 132;
        return 0;
    }
    if (w == fourcc("IMKH") || w == fourcc("HKMI")) {
        const uint8_t* q = bytesAt(d, p, 40);
        if (!q)
            return 0;
        const uint16_t k = readLE16(q + 8);
        const uint16_t s = readLE16(q + 10);
        switch (k) {
        case 1: return 144;
        case 2: return 145;
        case 5: return 15;
        case 6: return 9;
        case 0: return s == 3 ? 21 : s == 256 ? 22 : 0;
        default: return 0;
        }
    }
    if (w == 0x01000000) {
        const uint8_t* h = bytesAt(d, p, 48);
        if (!h)
            return 0;
        int32_t a = 0;
        int32_t b = 0;
        if (!hikGroupHeaderCheck(h, &a, &b))
            return 0;
        const uint8_t* rec = bytesAt(d, pp + 48, 20);
        return rec && hikBlockHeaderCheck(rec, a, b) ? 144 : 0;
    }
    if (w == fourcc("KAER") && p == 0)
        return 148;
    return 0;
}

int StreamTypeDetector::olderHeadOf(CLogicData* d)
{
    uint32_t head = 0;
    return be32At(d, 0, head) && isOlderStartCode(head) ? 1 : 0;
}

int StreamTypeDetector::olderStreamChecks(CLogicData* d, uint32_t w, int p)
{
    if (w == 0x1FB || w == 0x1FD || w == 0x1FA || w == 0x1FC) {
        for (int variant = 1; variant <= 3; ++variant) {
            if (olderVariant(d, w, p, variant))
                return 194;
        }
    } else {
        // Every other word takes body and next header from position 0 in
        // all three variants: true when the window begins with an older
        // start code.
        const int head = m_olderHead != kOlderHeadUnknown ? m_olderHead : olderHeadOf(d);
        if (head != 0)
            return 194;
    }
    if (w == fourcc("ZVPT")) {
        if (bump(m_zvpt, 1) >= 3)
            return 194;
        uint32_t n = 0;
        uint32_t v = 0;
        if (le32At(d, int64_t(p) + 4, n) && be32At(d, int64_t(p) + 8 + n, v) && v == fourcc("ZVPT"))
            return 194;
    }
    return 0;
}

bool StreamTypeDetector::olderVariant(CLogicData* d, uint32_t w, int p, int variant)
{
    // Header size and length position for FB/FD and for FA/FC words.
    static const struct {
        int fbHeader, fbLength, faHeader, faLength;
    } kVariants[3] = {{16, 12, 8, 4}, {8, 4, 16, 12}, {20, 12, 12, 4}};
    const auto& var = kVariants[variant - 1];
    int64_t b = 0;
    int64_t n = 0;
    if (w == 0x1FB || w == 0x1FD || w == 0x1FA || w == 0x1FC) {
        const bool fb = w == 0x1FB || w == 0x1FD;
        uint32_t l = 0;
        if (!le32At(d, int64_t(p) + (fb ? var.fbLength : var.faLength), l))
            return false;
        b = int64_t(p) + (fb ? var.fbHeader : var.faHeader);
        n = b + (l & 0xFFFFFF);
    }
    uint32_t body = 0;
    uint32_t next = 0;
    if (!be32At(d, b, body) || !be32At(d, n, next))
        return false;
    return (body == 0 || body == 1 || (body >> 8) == 1) && isOlderStartCode(next);
}

bool StreamTypeDetector::f0Check(CLogicData* d, int p)
{
    uint16_t n = 0;
    uint32_t v = 0;
    if (!le16At(d, int64_t(p) + 6, n))
        return false;
    if (be32At(d, int64_t(p) + 8 + n, v) && v == 0x1F0)
        return true;
    return be32At(d, int64_t(p) + 16 + n, v) && isOlderStartCode(v);
}

bool StreamTypeDetector::psCheck(CLogicData* d, int p)
{
    const int64_t s = d->size();
    int64_t i = p;
    uint32_t v = 0xFFFFFFFFu;
    int scanned = 0;
    while (i >= 0 && i < s) {
        v = v << 8 | d->byteAt(int(i));
        int64_t x = -1;
        bool matched = true;
        if (v == 0x1BA && s - i > 10) {
            const int k = d->byteAt(int(i + 10)) & 7;
            if (s - i > k + 10)
                x = i + 11 + k;
        } else if (v == 0x1BB && s - i > 9) {
            int64_t j = i + 9;
            while ((d->byteAt(int(j)) & 0x80) && s - j > 3)
                j += 3;
            if (!(d->byteAt(int(j)) & 0x80))
                x = j;
        } else if (v >= 0x1BC && v <= 0x1FF && s - i > 2) {
            const int64_t m = d->byteAt(int(i + 1)) << 8 | d->byteAt(int(i + 2));
            if (i + m + 2 < s - 1)
                x = i + m + 3;
        } else {
            matched = false;
        }
        if (!matched) {
            if (++scanned > kMaxPsWalk)
                return false;
            ++i;
            continue;
        }
        uint32_t next = 0;
        if (x < 0 || !be32At(d, x, next))
            return false;
        if (mayFollowPSPacket(next) && bump(m_ps, 1) >= 2)
            return true;
        i = x;
        v = 0xFFFFFFFFu;
    }
    return false;
}

bool StreamTypeDetector::tsCheck(CLogicData* d, int p)
{
    const int64_t s = d->size();
    for (int64_t q = int64_t(p) + 188; q >= 0 && q < s; q += 188) {
        if (d->byteAt(int(q)) != 0x47) {
            m_ts = 0;
            return false;
        }
        if (bump(m_ts, 1) >= 10)
            return true;
    }
    return false;
}

bool StreamTypeDetector::rmCheck(CLogicData* d, uint32_t w, int p)
{
    if (p < 0 || !isRmTag(w))
        return false;
    const uint8_t* q = bytesAt(d, p, 10);
    if (!q)
        return false;
    const uint8_t* next = bytesAt(d, int64_t(p) + readBE32(q + 4), 10);
    return next && isRmTag(readBE32(next));
}

int StreamTypeDetector::decideFromStatistics() const
{
    const std::vector<uint8_t>& list = m_startCodes;
    // MPEG-4 part 2: video object planes.
    int vops = 0;
    for (uint8_t b : list) {
        if (b == 0xB6 && ++vops >= 3)
            return 21;
    }
    // MPEG-2: sequence header, GOP, extension and picture neighbours.
    int count = 0;
    uint8_t prev = 0;
    for (uint8_t b : list) {
        if ((prev == 0xB3 && (b == 0xB5 || b == 0xB8)) || (prev == 0xB8 && (b == 0xB5 || b == 0x00)) ||
            (prev == 0x00 && (b == 0xB5 || b == 0x01))) {
            if (++count >= 10)
                return 25;
        }
        prev = b;
    }
    // The NAL header of H.264, H.265 and SVAC starts with a zero bit, and
    // their start codes never occur inside a unit: a start code followed by
    // a byte with the top bit set (an MPEG-2 sequence header, extension or
    // GOP) rules them out. MPEG-2 slice numbers would otherwise pass for
    // their NAL types while too few pictures are in the probe.
    for (uint8_t b : list) {
        if (b & 0x80)
            return 0;
    }
    // H.264: SPS followed by PPS, and slices.
    {
        bool seen = false;
        int n = 0;
        int prevType = 0;
        for (uint8_t b : list) {
            const int t = b & 0x1F;
            if (prevType == 7 && t == 8) {
                seen = true;
                ++n;
            }
            if (t == 1 || t == 5)
                ++n;
            if (seen && n > 5)
                return 22;
            prevType = t;
        }
    }
    // H.265: VPS, SPS and PPS in a row.
    {
        bool vps = false, sps = false, pps = false;
        for (uint8_t b : list) {
            const int t = (b >> 1) & 0x3F;
            if (t == 32)
                vps = true;
            else if (t == 33)
                sps = true;
            else if (t == 34)
                pps = true;
            else
                vps = sps = pps = false;
            if (vps && sps && pps)
                return 23;
        }
    }
    // SVAC: sequence header followed by a picture parameter set, and slices.
    {
        bool seen = false;
        int n = 0;
        int prevType = 0;
        for (uint8_t b : list) {
            const int t = (b >> 2) & 0x0F;
            if (prevType == 7 && t == 8) {
                seen = true;
                ++n;
            }
            if (t >= 1 && t <= 4)
                ++n;
            if (seen && n > 5)
                return 26;
            prevType = t;
        }
    }
    return 0;
}

} // namespace StreamParser
} // namespace Zolva
