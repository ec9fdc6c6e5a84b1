#include "mediaparser/streamanalzyer/mpeg-2/CutFrames.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/esparse/H265ESParser.h"
#include "mediaparser/esparse/MPEG2ESParser.h"
#include "mediaparser/esparse/MPEG4ESParser.h"
#include "mediaparser/esparse/NalScan.h"
#include "mediaparser/esparse/SvacESParser.h"
#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"
#include "mediaparser/streamanalzyer/mpeg-2/PESParser.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int32_t kMaxParsedType = 36;
constexpr int kReservedBytes = 16384;
// Codec detection gives up on a larger block that completes no evidence.
constexpr int kSmallBlock = 128;

// Whether the NAL unit whose header byte is `unit[0]` (`n` bytes of it at
// hand) is an SEI (H.264 type 6, H.265 types 39 and 40) whose first message
// is longer than the bytes that follow its header: the next block goes on
// with it. Sizes of more than a few hundred kilobytes count as cut off.
bool seiCutOff(const uint8_t* unit, int n)
{
    const uint8_t b = unit[0];
    int at = 0;
    if ((b & 0x80) == 0 && (b & 0x1F) == 6 && (b & 0x60) == 0) {
        at = 1;
    } else {
        const int type = (b >> 1) & 0x3F;
        if ((b & 0x80) != 0 || (type != 39 && type != 40))
            return false;
        at = 2;
    }
    // payloadType, then payloadSize: runs of 0xFF and a last byte.
    constexpr int kMaxRun = 1024;
    int64_t size = 0;
    for (int field = 0; field < 2; ++field) {
        int64_t value = 0;
        for (int run = 0; at < n && unit[at] == 0xFF; ++run, ++at) {
            if (run == kMaxRun)
                return true;
            value += 255;
        }
        if (at >= n)
            return true;
        value += unit[at++];
        size = value;
    }
    return int64_t(n - at) < size;
}
// Bytes from a start code's first byte that decide whether it begins a
// frame or a picture: the start code, the unit header and two more bytes.
constexpr int kProbe = 6;
// Field records: 1 top, 2 bottom, 3 both or a frame picture.
constexpr int32_t kWholeFrame = 3;
constexpr int32_t kIncompleteField = 11;
// A frame begins at most this far before the end of the bytes input so far:
// the PES marks of older payloads are not needed once the codec is known.
constexpr int64_t kMarkReach = 512;
// Marks kept while the codec is unknown, at most: a run of tiny packets
// does not make them outgrow the detection buffer's bytes.
constexpr size_t kMaxMarks = 65536;

enum : int32_t {
    kTypeUnknown = 0,
    kTypeMPEG4 = 1,
    kTypeH264 = 4,
    kTypeMPEG2 = 9,
    kTypeSVAC = 11,
    kTypeH265 = 12,
};

// Whether nal_ref_idc fits the H.264 unit type (0 for SEI, delimiters and
// end units; non-zero for IDR slices and parameter sets).
bool h264RefIdcAgrees(uint8_t b)
{
    const int t = b & 0x1F;
    const bool reference = (b & 0x60) != 0;
    switch (t) {
    case 6: case 9: case 10: case 11: case 12: return !reference;
    case 5: case 7: case 8: case 13: return reference;
    default: return true;
    }
}

// Whether the unit whose start code's first bytes `sc` holds (kProbe bytes)
// begins an access unit behind a picture of `type` (H.264, H.265), and
// whether it is a picture's. A delimiter, parameter set or SEI ends the
// access unit even when it holds a single field (`force`).
bool nalBoundary(int32_t type, const uint8_t* sc, bool& force)
{
    if (type == kTypeH264) {
        const int t = sc[3] & 0x1F;
        if (t >= 6 && t <= 9) {
            force = true;
            return true;
        }
        // A slice whose first macroblock is the picture's first.
        return (t == 1 || t == 5) && sc[4] >= 0x80;
    }
    const int t = (sc[3] >> 1) & 0x3F;
    // A delimiter, prefix SEI or parameter set, or a slice that is the
    // picture's first segment.
    if (t == 35 || t == 39 || (t >= 32 && t <= 34))
        return true;
    return CH265ESParser::isSliceType(t) && (sc[5] & 0x80) != 0;
}

bool nalPicture(int32_t type, const uint8_t* sc)
{
    if (type == kTypeH264) {
        const int t = sc[3] & 0x1F;
        return t == 1 || t == 5;
    }
    return CH265ESParser::isSliceType((sc[3] >> 1) & 0x3F);
}

} // namespace

CCutFrames::CCutFrames()
{
    m_frame.reserve(kReservedBytes);
    m_detection.reserve(kReservedBytes);
}

CCutFrames::~CCutFrames() = default;

bool CCutFrames::createESParser()
{
    switch (m_type) {
    case kTypeMPEG4:
        m_parser.reset(new (std::nothrow) CMPEG4ESParser());
        break;
    case kTypeH264:
        m_parser.reset(new (std::nothrow) CH264ESParser());
        break;
    case kTypeMPEG2:
        m_parser.reset(new (std::nothrow) CMPEG2ESParser());
        break;
    case kTypeSVAC:
        m_parser.reset(new (std::nothrow) CSvacESParser());
        break;
    case kTypeH265:
        m_parser.reset(new (std::nothrow) CH265ESParser());
        break;
    default:
        m_parser.reset();
        break;
    }
    return m_parser != nullptr;
}

void CCutFrames::startOver()
{
    m_frame.reset();
    m_framePts = -1;
    m_frameTimed = false;
    m_unitStart = -1;
    m_unitWaits = false;
    m_unitIsField = false;
    m_laterPts = -1;
    m_picture = false;
    m_pictureChecked = 0;
    m_structure = 0;
    m_dropping = false;
}

bool CCutFrames::appendFrame(const uint8_t* data, int length, int open, int64_t at)
{
    if (length <= 0)
        return true;
    if (m_frame.size() == 0 && !m_dropping)
        beginFrame(at);
    m_frameEnd = at + length;
    // The last `open` bytes may yet turn out to begin the next frame: they
    // count against the cap once that is known (at the cut or the next append).
    if (!m_dropping && int64_t(m_frame.size()) + length - open > kMaxFrame) {
        SP_LOG(2, "Frame grows past %d bytes without an end, %d bytes dropped.\n", kMaxFrame, m_frame.size());
        // What follows belongs to the dropped frame until the next frame
        // starts: the rest of a picture is no frame of its own.
        m_picture = false;
        m_pictureChecked = 0;
        m_structure = 0;
        m_dropping = true;
    }
    if (m_dropping) {
        keepTail(data, length);
        return true;
    }
    return m_frame.append(data, length, false) == kSPOk;
}

void CCutFrames::keepTail(const uint8_t* data, int length)
{
    uint8_t tail[kProbe];
    const int fromData = std::min(length, kProbe);
    const int fromFrame = std::min(kProbe - fromData, m_frame.size());
    if (fromFrame > 0)
        std::memcpy(tail, m_frame.data() + m_frame.size() - fromFrame, size_t(fromFrame));
    std::memcpy(tail + fromFrame, data + length - fromData, size_t(fromData));
    m_frame.reset();
    if (m_frame.append(tail, fromFrame + fromData, false) != kSPOk)
        m_frame.reset();
}

int CCutFrames::endDrop(int cut, const uint8_t* before, int beforeLength, int64_t base)
{
    // The next frame starts at the cut; a start code that began in the
    // previous payload takes its first bytes from the tail kept.
    uint8_t carried[kProbe];
    int carriedLength = 0;
    if (cut < 0) {
        carriedLength = std::min(-cut, beforeLength);
        std::memcpy(carried, before + beforeLength - carriedLength, size_t(carriedLength));
    }
    startOver();
    if (carriedLength > 0 && !appendFrame(carried, carriedLength, 0, base + cut))
        return -1;
    return std::max(cut, 0);
}

void CCutFrames::notePayload(int length, bool ptsValid, uint64_t pts)
{
    // Marks of payloads no frame can begin in any more go: a frame begins
    // in the last bytes, or, until a parser cuts them, anywhere in the
    // bytes detection or the frame buffer collected.
    int64_t low = m_fed - kMarkReach;
    if (!m_parser) {
        if (m_type == kTypeUnknown && m_detection.size() > 0)
            low = std::min(low, m_detectionEnd - m_detection.size());
        // The units in front of the first frame that detection let go may
        // still give it its time, up to a detection buffer's worth back.
        if (m_type == kTypeUnknown) {
            for (const LeadScan& lead : m_lead) {
                if (lead.unit >= 0)
                    low = std::min(low, std::max(lead.unit, m_fed - kMaxDetection));
            }
        }
        const bool parsed = m_type == kTypeUnknown || m_type == kTypeMPEG4 || m_type == kTypeH264 ||
                            m_type == kTypeMPEG2 || m_type == kTypeSVAC || m_type == kTypeH265;
        if (parsed && m_frame.size() > 0)
            low = std::min(low, m_frameEnd - m_frame.size());
    }
    while (m_marks.size() > 1 && m_marks[1].start <= low)
        m_marks.pop_front();
    if (length <= 0)
        return;
    const int64_t value = ptsValid ? int64_t(pts & 0x1FFFFFFFFull) : -1;
    // The first packet with a PTS that begins behind an access unit waiting
    // for one: its time if the unit goes on to its end.
    if (value >= 0 && m_unitWaits && m_laterPts < 0) {
        m_laterStart = m_fed;
        m_laterEnd = m_fed + length;
        m_laterPts = value;
    }
    // Payloads without a PTS in a row are one mark.
    if (value >= 0 || m_marks.empty() || m_marks.back().pts >= 0) {
        if (m_marks.size() >= kMaxMarks)
            m_marks.pop_front();
        try {
            m_marks.push_back(PesMark{m_fed, value, -1});
        } catch (const std::bad_alloc&) {
            // The payload's frames go without its time.
        }
    }
    m_fed += length;
}

CCutFrames::PesMark* CCutFrames::markAt(int64_t at)
{
    // A unit cut at the zero of its four-byte start code, whose packet gave
    // the unit before it its time, begins in the packet its 00 00 01 does.
    if (at == m_zeroTaken)
        ++at;
    auto it = std::upper_bound(m_marks.begin(), m_marks.end(), at,
                               [](int64_t v, const PesMark& m) { return v < m.start; });
    if (it == m_marks.begin() || at >= m_fed)
        return nullptr;
    return &*--it;
}

int64_t CCutFrames::takePts(int64_t at)
{
    PesMark* mark = markAt(at);
    if (!mark || mark->pts < 0 || (mark->taker >= 0 && mark->taker != at))
        return -1;
    mark->taker = at;
    return mark->pts;
}

int64_t CCutFrames::takeLead(int64_t at)
{
    if (at != m_leadFor)
        return -1;
    // The packets from the one the units in front begin in up to the
    // frame's own: one that holds a byte of the picture before them is
    // that picture's.
    const PesMark* own = markAt(at);
    auto it = std::upper_bound(m_marks.begin(), m_marks.end(), m_leadFrom,
                               [](int64_t v, const PesMark& m) { return v < m.start; });
    if (it != m_marks.begin())
        --it;
    for (; it != m_marks.end() && &*it != own && it->start < at; ++it) {
        if (it->start <= m_leadAbove || it->pts < 0 || (it->taker >= 0 && it->taker != at))
            continue;
        it->taker = at;
        return it->pts;
    }
    return -1;
}

void CCutFrames::beginFrame(int64_t at)
{
    int64_t own = takePts(at);
    if (own < 0)
        own = takeLead(at);
    if (own >= 0)
        m_lastPts = own;
    m_framePts = own >= 0 ? own : m_lastPts;
    m_frameTimed = own >= 0;
    const PesMark* mark = markAt(at);
    openUnit(at, own < 0 && mark && mark->pts < 0, false);
}

void CCutFrames::openUnit(int64_t start, bool waits, bool field)
{
    m_unitStart = start;
    m_unitWaits = waits;
    m_unitIsField = field;
    m_laterPts = -1;
    if (!waits)
        return;
    // Payloads fed already may lie behind it: the rest of a start code
    // that began in the payload before, bytes collected before the codec
    // was known.
    auto it = std::upper_bound(m_marks.begin(), m_marks.end(), start,
                               [](int64_t v, const PesMark& m) { return v < m.start; });
    for (; it != m_marks.end(); ++it) {
        if (it->pts < 0)
            continue;
        m_laterStart = it->start;
        m_laterEnd = it + 1 != m_marks.end() ? (it + 1)->start : m_fed;
        m_laterPts = it->pts;
        break;
    }
}

void CCutFrames::closeUnit(int64_t end)
{
    // The first later packet with a PTS is the unit's when the unit fills
    // it; when the next unit begins in it, it is that unit's (as are the
    // ones behind it). Where it ends in the zero of the next unit's
    // four-byte start code alone, it is the waiting unit's where the unit's
    // picture begins in it, or the packet with the rest of that start code
    // has a PTS of its own for the next unit: a writer that stamps each
    // picture's slice put it there.
    bool zeroOnly = false;
    if (m_unitWaits && end == m_zeroLead && m_laterEnd == end + 1) {
        const PesMark* next = markAt(end + 1);
        zeroOnly = (next && next->start == end + 1 && next->pts >= 0) ||
                   (m_pictureAt >= m_laterStart && m_pictureAt < end);
    }
    if (m_unitWaits && m_laterPts >= 0 && (m_laterEnd <= end || zeroOnly)) {
        m_lastPts = m_laterPts;
        if (!m_unitIsField) {
            m_framePts = m_laterPts;
            m_frameTimed = true;
        }
        if (PesMark* mark = markAt(m_laterStart); mark && mark->start == m_laterStart)
            mark->taker = m_unitStart;
        if (zeroOnly)
            m_zeroTaken = end;
    }
    m_unitWaits = false;
    m_laterPts = -1;
}

bool CCutFrames::frameTime(uint64_t& pts) const
{
    if (m_framePts < 0)
        return false;
    pts = uint64_t(m_framePts);
    return true;
}

int CCutFrames::scanForCodec(const uint8_t* d, int n, uint8_t& svac, uint8_t& h264, uint8_t& h265) const
{
    int found = kTypeUnknown;
    anyNalUnit(d, n, [&](int at) {
        const uint8_t b = d[at];
        if (b == 0xB0 || b == 0xB6) {
            found = kTypeMPEG4;
            return true;
        }
        if (b == 0xB3 || b == 0xB5 || b == 0xB8) {
            found = kTypeMPEG2;
            return true;
        }
        if (b & 0x80)
            return true;
        switch ((b >> 2) & 0xF) {
        case 2: case 4: svac |= 4; break;
        case 7: svac |= 1; break;
        case 8: svac |= 2; break;
        default: break;
        }
        if ((m_svacEvidence | svac) == 7) {
            found = kTypeSVAC;
            return true;
        }
        if (h264RefIdcAgrees(b)) {
            switch (b & 0x1F) {
            case 7: h264 |= 1; break;
            case 8: h264 |= 2; break;
            case 5: h264 |= 4; break;
            default: break;
            }
        }
        if ((m_h264Evidence | h264) == 7) {
            found = kTypeH264;
            return true;
        }
        const int t = (b >> 1) & 0x3F;
        if (t >= 16 && t <= 21)
            h265 |= 8;
        else if (t == 32)
            h265 |= 1;
        else if (t == 33)
            h265 |= 2;
        else if (t == 34)
            h265 |= 4;
        else if (t == 39 || t == 40)
            h265 |= 0x10;
        if (((m_h265Evidence | h265) & 0xF) == 0xF) {
            found = kTypeH265;
            return true;
        }
        return false;
    });
    return found;
}

int CCutFrames::findSequenceStart(const uint8_t* d, int n) const
{
    int start = -1;
    anyNalUnit(d, n, [&](int at) {
        const uint8_t b = d[at];
        bool sequence = false;
        if (m_type == kTypeH264) {
            const int t = b & 0x1F;
            sequence = t >= 7 && t <= 9;
        } else if (m_type == kTypeSVAC) {
            const int t = CSvacESParser::nalType(b);
            sequence = t == 7 || t == 8;
        } else if (m_type == kTypeH265) {
            const int t = (b >> 1) & 0x3F;
            sequence = t >= 32 && t <= 35;
        }
        if (sequence)
            start = at - 3 > 0 && d[at - 4] == 0 ? at - 4 : at - 3;
        return sequence;
    });
    return start;
}

void CCutFrames::followLead(LeadScan* scans, const uint8_t* d, int n, int64_t base)
{
    anyNalUnit(d, n, [&](int at) {
        const uint8_t b = d[at];
        if (b & 0x80)
            return false;
        // The start code's first byte, with the zero of a four-byte one.
        const int64_t start = base + at - (at >= 4 && d[at - 4] == 0 ? 4 : 3);
        uint8_t sc[kProbe] = {0, 0, 1};
        std::memcpy(sc + 3, d + at, size_t(std::min(kProbe - 3, n - at)));
        const int32_t codecs[kLeadCodecs] = {kTypeH264, kTypeH265, kTypeSVAC};
        for (int c = 0; c < kLeadCodecs; ++c) {
            bool force = false;
            bool boundary = true;
            bool picture = false;
            if (codecs[c] == kTypeSVAC) {
                // Any unit behind a picture's slices opens the next frame.
                const int t = CSvacESParser::nalType(b);
                picture = t >= 1 && t <= 4;
            } else {
                boundary = nalBoundary(codecs[c], sc, force);
                picture = nalPicture(codecs[c], sc);
            }
            LeadScan& scan = scans[c];
            if (boundary && scan.unit < 0)
                scan.unit = start;
            if (picture) {
                scan.picture = start;
                scan.unit = -1;
            }
        }
        return false;
    });
}

struct CCutFrames::SeamUnit {
    // From the start code's first byte (the zero of a four-byte one with
    // it): the bytes in front of the payload, then the payload's first
    // bytes up to two behind the unit's header byte.
    uint8_t bytes[kSeamBytes + kProbe - 3];
    int length = 0;
    // Of those, the bytes in front of the payload, and whether the first
    // is the zero of a four-byte start code.
    int before = 0;
    bool zero = false;
};

bool CCutFrames::findSeamUnit(const uint8_t* d, int n, int64_t at, SeamUnit& unit) const
{
    if (m_seamEnd != at || m_seamLength == 0 || n <= 0)
        return false;
    // A header byte among the payload's first three has its start code
    // begin in front of the payload; one further in is the payload's own.
    uint8_t window[kSeamBytes + kProbe - 1];
    const int ahead = std::min(n, kProbe - 1);
    std::memcpy(window, m_seam, size_t(m_seamLength));
    std::memcpy(window + m_seamLength, d, size_t(ahead));
    int header = -1;
    anyNalUnit(window, m_seamLength + ahead, [&](int h) {
        if (h < m_seamLength)
            return false;
        if (h < m_seamLength + 3)
            header = h;
        return true;
    });
    if (header < 0)
        return false;
    int first = header - 3;
    unit.zero = first > 0 && window[first - 1] == 0;
    if (unit.zero)
        --first;
    unit.before = m_seamLength - first;
    unit.length = std::min(m_seamLength + ahead, header + 3) - first;
    std::memcpy(unit.bytes, window + first, size_t(unit.length));
    return true;
}

void CCutFrames::keepSeam(const uint8_t* d, int n, int64_t at)
{
    uint8_t tail[kSeamBytes];
    const int fromData = std::min(n, kSeamBytes);
    const int fromSeam = m_seamEnd == at ? std::min(m_seamLength, kSeamBytes - fromData) : 0;
    std::memcpy(tail, m_seam + m_seamLength - fromSeam, size_t(fromSeam));
    std::memcpy(tail + fromSeam, d + n - fromData, size_t(fromData));
    std::memcpy(m_seam, tail, size_t(fromSeam + fromData));
    m_seamLength = fromSeam + fromData;
    m_seamEnd = at + n;
}

void CCutFrames::dropDetection(const uint8_t* d, int n, int64_t at, const SeamUnit* seam)
{
    if (m_detection.size() > 0)
        followLead(m_lead, m_detection.data(), m_detection.size(), m_detectionEnd - m_detection.size());
    if (seam)
        followLead(m_lead, seam->bytes, seam->length, at - seam->before);
    if (d && n > 0)
        followLead(m_lead, d, n, at);
    m_detection.reset();
    m_detectionUnit = -1;
    m_svacEvidence = m_h264Evidence = m_h265Evidence = 0;
}

void CCutFrames::setLead(int64_t start)
{
    m_leadFor = -1;
    int c = 0;
    switch (m_type) {
    case kTypeH264: c = 0; break;
    case kTypeH265: c = 1; break;
    case kTypeSVAC: c = 2; break;
    default: return;
    }
    // Where the units in front of the frame began: those let go before the
    // detection buffer, then the buffer's bytes in front of the frame.
    LeadScan scans[kLeadCodecs];
    scans[c] = m_lead[c];
    const int64_t detectionStart = m_detectionEnd - m_detection.size();
    const int64_t kept = std::min<int64_t>(start - detectionStart, m_detection.size());
    if (m_detection.size() > 0 && kept > 0)
        followLead(scans, m_detection.data(), int(kept), detectionStart);
    const LeadScan& lead = scans[c];
    if (lead.unit < 0 || lead.unit >= start || start - lead.unit > kMaxDetection)
        return;
    m_leadFor = start;
    m_leadFrom = lead.unit;
    m_leadAbove = lead.picture;
}

bool CCutFrames::DetectEncodeType(const uint8_t* d, int n)
{
    if (!d || n <= 0)
        return false;
    // The payload is the last input; the detection buffer holds the ones
    // right before it (not when the owner's type went elsewhere between).
    const int64_t at = m_fed - n;
    if (m_detection.size() > 0 && m_detectionEnd != at)
        dropDetection(nullptr, 0, at);
    // A start code cut in two by the payloads' seam is looked at as one:
    // a key frame's parameter sets or slice behind it are evidence, and its
    // first bytes go along wherever the payload's bytes go.
    SeamUnit seam;
    const bool split = findSeamUnit(d, n, at, seam);
    keepSeam(d, n, at);
    uint8_t svac = 0, h264 = 0, h265 = 0;
    int found = split ? scanForCodec(seam.bytes, seam.length, svac, h264, h265) : int(kTypeUnknown);
    if (found == kTypeUnknown)
        found = scanForCodec(d, n, svac, h264, h265);
    if (found == kTypeMPEG2 || found == kTypeMPEG4) {
        m_type = found;
        // These codecs' frames begin at the three-byte start code.
        if (split) {
            const int zero = seam.zero ? 1 : 0;
            appendFrame(seam.bytes + zero, seam.before - zero, 0, at - seam.before + zero);
        }
        appendFrame(d, n, 0, at);
        return true;
    }
    if (found != kTypeUnknown) {
        m_type = found;
        const bool own = (found == kTypeSVAC && svac == 7) || (found == kTypeH264 && h264 == 7) ||
                         (found == kTypeH265 && (h265 & 0xF) == 0xF);
        const int64_t detectionStart = m_detectionEnd - m_detection.size();
        // Where the first frame begins: the payload (with the start code it
        // ends), or where the parameter sets in small blocks before it do.
        int64_t start = split ? at - seam.before : at;
        bool fromDetection = false;
        if (!own) {
            const int from = findSequenceStart(m_detection.data(), m_detection.size());
            fromDetection = from >= 0;
            if (fromDetection)
                start = detectionStart + from;
            else if (!split || findSequenceStart(seam.bytes, seam.length) < 0)
                return false;
        }
        setLead(start);
        bool appended = true;
        if (fromDetection)
            appended = appendFrame(m_detection.data() + (start - detectionStart), int(m_detectionEnd - start), 0, start);
        else if (start < at)
            appended = appendFrame(seam.bytes, seam.before, 0, start);
        appended = appended && appendFrame(d, n, 0, at);
        if (!appended)
            SP_LOG(2, "Dynamic Buffer append buffer error.\n");
        m_detection.reset();
        m_detectionUnit = -1;
        m_svacEvidence = m_h264Evidence = m_h265Evidence = 0;
        return true;
    }
    // Small blocks are kept, and so are larger ones that carry parameter
    // sets or pictures: an encoder's long SEI can push the first picture
    // into the next packet. A large unit of its own (a writer that puts
    // every NAL unit in a packet, or ends one packet a few bytes into the
    // unit's start code) keeps what the blocks before it showed, and so
    // does a block that goes on with an SEI unit the ones before it cut
    // off (a writer's own SEI of some kilobytes in smaller packets).
    const bool stored = (m_svacEvidence | m_h264Evidence | m_h265Evidence) != 0;
    const bool unit = split || (n > 4 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || (d[2] == 0 && d[3] == 1)));
    const bool goesOn = stored && m_detectionUnit >= 0 &&
                        seiCutOff(m_detection.data() + m_detectionUnit, m_detection.size() - m_detectionUnit);
    const bool evidence = (svac | h264 | h265) != 0 || (stored && (unit || goesOn));
    if ((n <= kSmallBlock || evidence) && m_detection.size() <= kMaxDetection) {
        // The buffer holds the whole start code the payload ends: those of
        // its bytes in front of the payload that it does not hold yet.
        if (split && m_detection.size() < seam.before) {
            m_detection.reset();
            if (m_detection.append(seam.bytes, seam.before, false) != kSPOk)
                m_detection.reset();
        }
        const int before = m_detection.size();
        if (m_detection.append(d, n, false) != kSPOk) {
            SP_LOG(2, "Dynamic Buffer append buffer error.\n");
            dropDetection(d, n, at, split ? &seam : nullptr);
            return false;
        }
        // The last unit's header, looked for in the bytes added only.
        const int from = std::max(before - 3, 0);
        anyNalUnit(m_detection.data() + from, m_detection.size() - from, [&](int at) {
            m_detectionUnit = from + at;
            return false;
        });
        m_detectionEnd = at + n;
        m_svacEvidence |= svac;
        m_h264Evidence |= h264;
        m_h265Evidence |= h265;
    } else {
        dropDetection(d, n, at, split ? &seam : nullptr);
    }
    return false;
}

bool CCutFrames::bufferHasPicture()
{
    // A picture is told by a start code and the byte behind it. The bytes
    // looked at before held none, so only start codes that end in the bytes
    // added since can: the search begins three bytes before those. A start
    // code in the last bytes is not looked at yet: the next payload judges
    // it, first as the start of a frame, and a picture seen here before
    // would cut the units in front of it off as a frame of their own.
    const int size = std::max(m_frame.size() - (kProbe - 1), 0);
    const int from = std::max(std::min(m_pictureChecked, size) - 3, 0);
    m_pictureChecked = size;
    const uint8_t* d = m_frame.data() + from;
    const int n = size - from;
    if (m_type == kTypeMPEG2)
        return anyNalUnit(d, n, [&](int at) { return d[at] == 0; });
    return m_parser && m_parser->HasPicture(d, n);
}

bool CCutFrames::isBoundary(const uint8_t* sc, bool& force) const
{
    switch (m_type) {
    case kTypeH264:
    case kTypeH265:
        return nalBoundary(m_type, sc, force);
    case kTypeMPEG2:
        // Sequence header, group of pictures or picture: the raw MPEG-2
        // reader's frame starts (its parser says every block starts one).
        return sc[3] == 0xB3 || sc[3] == 0xB8 || sc[3] == 0x00;
    case kTypeMPEG4: {
        // The headers in front of a VOP begin its frame.
        const uint8_t code = sc[3];
        if (code <= 0x2F || code == 0xB0 || code == 0xB3 || code == 0xB5)
            return true;
        return m_parser->IsFrameStart(sc, kProbe);
    }
    default:
        return false;
    }
}

bool CCutFrames::isPicture(const uint8_t* sc) const
{
    if (m_type == kTypeMPEG2)
        return sc[3] == 0x00;
    if (m_type == kTypeH264 || m_type == kTypeH265)
        return nalPicture(m_type, sc);
    return m_parser && m_parser->HasPicture(sc, kProbe);
}

void CCutFrames::deliver(SP_FRAME_INFO& info, const uint8_t* frame, int length, int64_t start)
{
    // The access unit being collected ends with the frame (one the frame
    // does not hold was given up with its picture).
    if (m_unitStart >= start && m_unitStart < start + length)
        closeUnit(start + length);
    else
        m_unitWaits = false;
    m_outStart = start;
    info.frametype = 1;
    info.streamtype = 11;
    info.frameptr = const_cast<uint8_t*>(frame);
    info.bodyptr = const_cast<uint8_t*>(frame);
    info.framedatalen = length;
    info.framebodylen = length;
    if (m_sink)
        m_sink->OnFrame(&info, nullptr);
    m_outStart = -1;
}

int CCutFrames::cutSvac(const uint8_t* d, int n, const PESPayload& payload)
{
    if (!m_svacScan) {
        // What the frame buffer collected lies right in front of the payload
        // (detection put both there already: n is 0).
        if (n > 0)
            m_frameEnd = m_fed - n;
        m_svacScan.reset(new (std::nothrow) CSvacPictureScan(m_frameEnd - m_frame.size()));
        if (!m_svacScan)
            return kSPNoMemory;
        m_svacScan->setMaxFrame(kMaxFrame);
    } else {
        // The frames handed out before this payload are gone: bytes no
        // picture needs any more go with them.
        const int64_t start = m_frameEnd - m_frame.size();
        const int64_t needed = m_svacScan->neededFrom();
        if (needed > start)
            m_frame.dropFront(int(std::min<int64_t>(needed - start, m_frame.size())));
    }
    if (n > 0) {
        if (m_frame.append(d, n, false) != kSPOk)
            return kSPNoMemory;
        m_frameEnd += n;
    }
    m_payload = &payload;
    m_svacScan->scan(*this, m_frameEnd);
    m_payload = nullptr;
    return kSPOk;
}

const uint8_t* CCutFrames::run(int64_t pos, int* length)
{
    const int64_t start = m_frameEnd - m_frame.size();
    if (pos < start || pos >= m_frameEnd) {
        *length = 0;
        return nullptr;
    }
    *length = int(m_frameEnd - pos);
    return m_frame.data() + (pos - start);
}

const uint8_t* CCutFrames::span(int64_t pos, int length)
{
    const int64_t start = m_frameEnd - m_frame.size();
    if (pos < start || length < 0 || pos + length > m_frameEnd)
        return nullptr;
    return m_frame.data() + (pos - start);
}

void CCutFrames::picture(const SvacPicture& picture)
{
    const int64_t start = m_frameEnd - m_frame.size();
    if (picture.start < start || picture.end > m_frameEnd || picture.end <= picture.start)
        return;
    const uint8_t* frame = m_frame.data() + (picture.start - start);
    const int length = int(picture.end - picture.start);
    SP_FRAME_INFO info{};
    info.encodetype = m_type;
    if (!m_payload || !m_payload->skipParse) {
        m_parser->ParseFrame(frame, length, info);
        info.framesubtype = m_parser->GetFrameType(frame, length);
    }
    if (picture.valid == kIncompleteField) {
        // A field without its partner.
        info.valid = kIncompleteField;
        info.truncated = 1;
    }
    info.deinterlace = 2;
    deliver(info, frame, length, picture.start);
}

void CCutFrames::frameOpened(int64_t start)
{
    beginFrame(start);
}

void CCutFrames::fieldJoined(int64_t start)
{
    joinField(start);
}

void CCutFrames::pictureBegun(int64_t start)
{
    // The frame began with units that trail the picture before it, in that
    // picture's packet: the picture's own packet gives the time.
    if (m_frameTimed)
        return;
    const int64_t own = takePts(start);
    if (own < 0)
        return;
    m_lastPts = own;
    m_framePts = own;
    m_frameTimed = true;
    if (!m_unitIsField)
        m_unitWaits = false;
}

void CCutFrames::joinField(int64_t at)
{
    // The first field ends here. The second is an access unit of its own:
    // its packet's PTS is the field's, not the next frame's, and the latest
    // time known.
    closeUnit(at);
    const int64_t own = takePts(at);
    if (own >= 0)
        m_lastPts = own;
    const PesMark* mark = markAt(at);
    openUnit(at, own < 0 && mark && mark->pts < 0, true);
}

bool CCutFrames::deliverCollected(bool force, const PESPayload& payload)
{
    SP_FRAME_INFO info{};
    info.encodetype = m_type;
    if (!payload.skipParse) {
        m_parser->ParseFrame(m_frame.data(), m_frame.size(), info);
        info.framesubtype = m_parser->GetFrameType(m_frame.data(), m_frame.size());
    }
    const int32_t held = m_structure;
    m_structure |= info.picstructure;
    // A frame holds at most two fields: one held field and the next one go
    // out together even when they do not pair.
    if (m_structure != kWholeFrame && m_structure != 0 && held == 0) {
        if (!force)
            return false;
        info.valid = kIncompleteField;
        info.truncated = 1;
    }
    info.deinterlace = 2;
    deliver(info, m_frame.data(), m_frame.size(), m_frameEnd - m_frame.size());
    startOver();
    return true;
}

int CCutFrames::cutAt(const uint8_t* d, int segmentStart, int cut, bool force, const PESPayload& payload,
                      const uint8_t* before, int beforeLength, int64_t base)
{
    // A start code that began in the previous payload takes its first bytes
    // from the end of the frame buffer into the next frame.
    uint8_t carried[kProbe];
    int carriedLength = 0;
    if (cut < 0) {
        carriedLength = std::min(-cut, beforeLength);
        std::memcpy(carried, before + beforeLength - carriedLength, size_t(carriedLength));
        m_frame.truncate(m_frame.size() - carriedLength);
        m_frameEnd -= carriedLength;
        if (m_frame.size() > kMaxFrame) {
            // Its last bytes were the frame's after all, and past the cap.
            SP_LOG(2, "Frame longer than %d bytes, %d bytes dropped.\n", kMaxFrame, m_frame.size());
            startOver();
        }
    } else if (int64_t(m_frame.size()) + (cut - segmentStart) > kMaxFrame) {
        // The frame ends here, but past the cap: it goes, and the next one
        // starts at the cut.
        SP_LOG(2, "Frame longer than %d bytes, %lld bytes dropped.\n", kMaxFrame,
               static_cast<long long>(m_frame.size()) + (cut - segmentStart));
        startOver();
    } else if (!appendFrame(d + segmentStart, cut - segmentStart, 0, base + segmentStart)) {
        return -1;
    }
    // A field that waits for its partner keeps the frame open: the partner
    // begins here, and its packet's PTS is its own.
    if (m_frame.size() > 0 && !deliverCollected(force, payload))
        joinField(base + cut);
    if (carriedLength > 0 && !appendFrame(carried, carriedLength, 0, base + cut))
        return -1;
    return std::max(cut, 0);
}

int CCutFrames::cutPayload(const uint8_t* d, int n, const PESPayload& payload, int64_t base)
{
    if (!m_picture && !m_dropping)
        m_picture = bufferHasPicture();
    // The last bytes of the previous payload, for start codes across the seam.
    uint8_t before[kProbe];
    const int beforeLength = std::min(kProbe, m_frame.size());
    if (beforeLength > 0)
        std::memcpy(before, m_frame.data() + m_frame.size() - beforeLength, size_t(beforeLength));
    auto at = [&](int v) { return v < 0 ? before[beforeLength + v] : d[v]; };
    const bool nalCodec = m_type == kTypeH264 || m_type == kTypeH265;

    int segmentStart = 0;
    for (int s = -beforeLength; s + kProbe <= n; ++s) {
        if (at(s) != 0 || at(s + 1) != 0 || at(s + 2) != 1)
            continue;
        // Judged with the previous payload already.
        if (s + kProbe <= 0)
            continue;
        uint8_t sc[kProbe];
        for (int k = 0; k < kProbe; ++k)
            sc[k] = at(s + k);
        bool force = false;
        if ((m_picture || m_dropping) && isBoundary(sc, force)) {
            int cut = s;
            // The zero of a four-byte start code belongs to the new unit.
            if (nalCodec && cut - 1 >= -beforeLength && at(cut - 1) == 0) {
                --cut;
                m_zeroLead = base + cut;
            }
            const int next = m_dropping ? endDrop(cut, before, beforeLength, base)
                                        : cutAt(d, segmentStart, cut, force, payload, before, beforeLength, base);
            if (next < 0)
                return kSPNoMemory;
            segmentStart = next;
        }
        if (!m_dropping && isPicture(sc)) {
            m_picture = true;
            m_pictureAt = base + s;
        }
        s += 2;
    }
    // Start codes that end in the last bytes are judged with the next payload.
    if (!appendFrame(d + segmentStart, n - segmentStart, kProbe, base + segmentStart))
        return kSPNoMemory;
    return kSPOk;
}

int CCutFrames::collectMarked(const uint8_t* d, int n, const PESPayload& payload)
{
    // Bit 7: the header carries the device family's frame markers.
    if (!(payload.headerTail & 0x80))
        return kSPOk;
    // Bit 1: this payload continues the frame in the buffer.
    if (!(payload.headerTail & 2)) {
        startOver();
        m_markedDelivered = false;
    }
    if (!appendFrame(d, n, 0, m_fed - n))
        return kSPNoMemory;
    // Bit 0: more payloads of this frame follow.
    if (!(payload.headerTail & 1) && m_frame.size() > 0 && !m_dropping) {
        SP_FRAME_INFO info{};
        info.encodetype = m_type;
        deliver(info, m_frame.data(), m_frame.size(), m_frameEnd - m_frame.size());
        m_markedDelivered = true;
    }
    return kSPOk;
}

int CCutFrames::input(const PESPayload& payload, bool ptsValid, uint64_t pts)
{
    const uint8_t* d = payload.data;
    int n = int(payload.length);
    if (!d || n < 0)
        return kSPNoMemory;
    notePayload(n, ptsValid, pts);
    if (m_type > kMaxParsedType)
        return collectMarked(d, n, payload);
    if (!m_parser) {
        // A frame of the device family's markers went out already: the
        // frame buffer only kept it for a packet continuing it.
        if (m_markedDelivered) {
            startOver();
            m_markedDelivered = false;
        }
        if (m_type == kTypeUnknown) {
            if (!DetectEncodeType(d, n))
                return kSPOk;
            // The payload went into the frame buffer behind what detection
            // kept of the payloads before it.
            n = 0;
        }
        if (!createESParser())
            return kSPNoMemory;
        if (m_type != kTypeSVAC) {
            const int r = cutCollected(payload);
            if (r != kSPOk)
                return r;
        }
    }
    if (m_type == kTypeSVAC)
        return cutSvac(d, n, payload);
    return cutPayload(d, n, payload, m_fed - n);
}

int CCutFrames::cutCollected(const PESPayload& payload)
{
    // What was collected before the codec was known may hold more than one
    // access unit: it is cut like any payload.
    if (m_frame.size() == 0)
        return kSPOk;
    const int64_t start = m_frameEnd - m_frame.size();
    SPGrowBuffer collected;
    collected.swap(m_frame);
    startOver();
    if (m_frame.reserve(kReservedBytes) != kSPOk)
        return kSPNoMemory;
    return cutPayload(collected.data(), collected.size(), payload, start);
}

void CCutFrames::restart()
{
    startOver();
    m_markedDelivered = false;
    m_parser.reset();
    m_svacScan.reset();
    m_type = kTypeUnknown;
    m_detection.reset();
    m_detectionUnit = -1;
    m_seamLength = 0;
    m_seamEnd = -1;
    m_svacEvidence = m_h264Evidence = m_h265Evidence = 0;
    m_marks.clear();
    m_fed = m_frameEnd = m_detectionEnd = 0;
    m_zeroLead = m_zeroTaken = m_pictureAt = -1;
    m_lastPts = -1;
    for (LeadScan& lead : m_lead)
        lead = LeadScan{};
    m_leadFor = m_leadFrom = m_leadAbove = -1;
}

int CCutFrames::flush()
{
    if (m_svacScan) {
        // The last unit ends with the data; a picture still pending goes out.
        m_svacScan->finish(*this, m_frameEnd);
        startOver();
        return kSPOk;
    }
    if (m_frame.size() > kMaxFrame)
        SP_LOG(2, "Frame longer than %d bytes, %d bytes dropped.\n", kMaxFrame, m_frame.size());
    if (m_frame.size() > 0 && m_frame.size() <= kMaxFrame && !m_markedDelivered && !m_dropping) {
        SP_FRAME_INFO info{};
        info.deinterlace = 2;
        info.encodetype = m_type;
        if (m_parser) {
            info.encodetype = m_parser->GetEncodeType();
            m_parser->ParseFrame(m_frame.data(), m_frame.size(), info);
            info.framesubtype = m_parser->GetFrameType(m_frame.data(), m_frame.size());
        }
        deliver(info, m_frame.data(), m_frame.size(), m_frameEnd - m_frame.size());
    }
    startOver();
    m_markedDelivered = false;
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
