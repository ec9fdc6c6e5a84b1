#include "mediaparser/streamanalzyer/mpeg-2/MPEG2PSDemux.h"

#include <cstring>
#include <new>

#include "mediaparser/esparse/ESClassify.h"
#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/esparse/NalScan.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

namespace {

// parseUnit results besides a unit's length.
constexpr int kIncomplete = -1;
constexpr int kBadUnit = -2;
constexpr int kNoStartCode = -3;

constexpr int kMaxStreamMap = 1024;
constexpr int32_t kMaxIntervalForRate = 1440000;

bool isVideoStreamType(int st)
{
    return st == 0x02 || st == 0x10 || st == 0x1B || st == 0x24 || st == 0xB0;
}

bool isAudioStreamType(int st)
{
    return st == 0x03 || st == 0x04 || st == 0x0F || (st >= 0x90 && st <= 0x93) || st == 0x99;
}

void readTimeDescriptor(const uint8_t* q, PSUnitInfo& u)
{
    const SPCalendar c = hikDescriptorTime(q);
    u.year = c.year;
    u.month = c.month;
    u.day = c.day;
    u.hour = c.hour;
    u.minute = c.minute;
    u.second = c.second;
    u.millisecond = c.millisecond;
    u.streamInfo = q[11] & 7;
}

void readDeviceDescriptor(const uint8_t* q, PSUnitInfo& u)
{
    std::memcpy(u.device, q + 4, sizeof u.device);
}

void readVideoDescriptor(const uint8_t* q, PSUnitInfo& u)
{
    u.videoField = readBE16(q + 2);
    u.videoYear = q[4] / 2 + 2000;
    u.videoMonth = ((q[4] << 3) & 0xF) | q[5] >> 5;
    u.videoDay = q[5] & 0x1F;
    u.width = readBE16(q + 6);
    u.height = readBE16(q + 8);
    u.interlaced = q[10] >> 7;
    u.bFrameCount = (q[10] >> 5) & 3;
    u.videoFlag = (q[10] >> 3) & 1;
    u.videoMode = q[10] & 7;
    u.videoLastBit = q[15] & 1;
    u.frameInterval = q[13] << 15 | q[14] << 7 | q[15] >> 1;
    u.videoTopBits = q[11] >> 5;
}

void readAudioDescriptor(const uint8_t* q, PSUnitInfo& u)
{
    u.audioField = readBE16(q + 2);
    u.audioChannelFlag = q[4] & 1;
    u.audioSampleRate = q[5] << 14 | q[6] << 6 | q[7] >> 2;
    u.audioBitRate = q[8] << 14 | q[9] << 6 | q[10] >> 2;
}

void readClipDescriptor(const uint8_t* q, PSUnitInfo& u)
{
    u.clipPresent = 1;
    u.clipField = readBE16(q + 2);
    u.clipOffset = ((q[4] << 7) & 0x3FFF) | q[5] >> 1;
    u.clipWidth = readBE16(q + 6);
    u.clipHeight = readBE16(q + 8);
    if (u.clipWidth == 0 || u.clipWidth > u.width)
        u.clipWidth = u.width;
    if (u.clipHeight == 0 || u.clipHeight > u.height)
        u.clipHeight = u.height;
}

// The vendor's descriptors: tag, the smallest size (tag and length byte
// included) whose fields are read, and the reader of the fields.
const struct {
    uint8_t tag;
    int minSize;
    void (*read)(const uint8_t*, PSUnitInfo&);
} kDescriptors[] = {
    {0x40, 12, readTimeDescriptor},  {0x41, 20, readDeviceDescriptor}, {0x42, 16, readVideoDescriptor},
    {0x43, 11, readAudioDescriptor}, {0x44, 10, readClipDescriptor},
};

// 45 kHz value of the 33-bit time stamp at q (SCR of a pack header).
uint32_t halvedScr(const uint8_t* q)
{
    return uint32_t(q[4] & 0x38) << 26 | uint32_t(q[4] & 3) << 27 | uint32_t(q[5]) << 19 |
           uint32_t(q[6] >> 3) << 14 | uint32_t(q[6] & 3) << 12 | uint32_t(q[7]) << 4 | q[8] >> 4;
}

// 45 kHz value of the PTS of a PES header.
uint32_t halvedPts(const uint8_t* q)
{
    return uint32_t(q[9] & 0x0E) << 28 | uint32_t(q[10]) << 21 | uint32_t(q[11] >> 1) << 14 |
           uint32_t(q[12]) << 6 | q[13] >> 2;
}

} // namespace

CMPEG2PSDemux::CMPEG2PSDemux() = default;
CMPEG2PSDemux::~CMPEG2PSDemux() = default;

uint32_t CMPEG2PSDemux::allocateBuffers()
{
    m_input.reset();
    m_payload.reset();
    m_input.reset(new (std::nothrow) uint8_t[kInputSize]);
    m_payload.reset(new (std::nothrow) uint8_t[kPayloadSize]);
    m_readPos = m_inputFill = m_payloadFill = 0;
    if (!m_input || !m_payload) {
        m_input.reset();
        m_payload.reset();
        return kBufferFull;
    }
    return 0;
}

uint32_t CMPEG2PSDemux::setOwner(IDemuxFrameCallBack* owner)
{
    m_owner = owner;
    return 0;
}

uint32_t CMPEG2PSDemux::setMediaInfo(const uint8_t* header)
{
    if (!header)
        return kBadArgument;
    std::memcpy(m_mediaInfo, header, kMediaInfoSize);
    m_hasMediaInfo = true;
    return 0;
}

int32_t CMPEG2PSDemux::hikEncodeType(int32_t streamType)
{
    static const struct {
        int32_t streamType;
        int32_t encodeType;
    } kTable[] = {
        {0x02, 9},  {0x03, 31}, {0x04, 31}, {0x0F, 26}, {0x10, 1},  {0x1B, 4},  {0x24, 12},
        {0x81, 49}, {0x90, 14}, {0x91, 22}, {0x92, 34}, {0x93, 25}, {0x99, 8},  {0xB0, 129},
    };
    for (const auto& e : kTable) {
        if (e.streamType == streamType)
            return e.encodeType;
    }
    return 0;
}

void CMPEG2PSDemux::advanceCalendar(PSUnitInfo& u, int64_t milliseconds)
{
    SPCalendar c;
    c.year = u.year;
    c.month = u.month;
    c.day = u.day;
    c.hour = u.hour;
    c.minute = u.minute;
    c.second = u.second;
    c.millisecond = u.millisecond;
    StreamParser::shiftCalendar(c, milliseconds);
    u.year = c.year;
    u.month = c.month;
    u.day = c.day;
    u.hour = c.hour;
    u.minute = c.minute;
    u.second = c.second;
    u.millisecond = c.millisecond;
}

uint32_t CMPEG2PSDemux::inputData(int endOfBlock, const uint8_t* data, int length)
{
    if (!m_input || !m_payload)
        return kBufferFull;
    if (!data || length <= 0)
        return kBadArgument;
    if (int64_t(m_inputFill) + length > kInputSize)
        return kBufferFull;
    std::memcpy(m_input.get() + m_inputFill, data, size_t(length));
    m_inputFill += length;
    m_endOfBlock = endOfBlock;
    runUnits();
    if (endOfBlock == 1) {
        emitFrame(m_current);
        m_hasPending = 0;
    }
    const int unread = m_inputFill - m_readPos;
    if (unread > 0 && m_readPos > 0)
        std::memmove(m_input.get(), m_input.get() + m_readPos, size_t(unread));
    m_inputFill = unread;
    m_readPos = 0;
    return 0;
}

void CMPEG2PSDemux::runUnits()
{
    for (;;) {
        const int r = parseUnit(m_input.get() + m_readPos, m_inputFill - m_readPos);
        if (r > 0) {
            m_readPos += r;
            continue;
        }
        if (r == kIncomplete)
            return;
        if (r == kBadUnit) {
            m_payloadFill = 0;
            m_hasPending = 0;
        }
        ++m_readPos;
        resynchronise();
    }
}

void CMPEG2PSDemux::resynchronise()
{
    const uint8_t* p = m_input.get() + m_readPos;
    int pack = -1;
    anyNalUnit(p, m_inputFill - m_readPos, [&](int at) {
        if (p[at] != 0xBA)
            return false;
        pack = at - 3;
        return true;
    });
    if (pack >= 0)
        m_readPos += pack;
    else if (m_inputFill - m_readPos > 3)
        m_readPos = m_inputFill - 3;
}

int CMPEG2PSDemux::parseUnit(const uint8_t* p, int n)
{
    if (n < 4)
        return kIncomplete;
    if (p[0] != 0 || p[1] != 0 || p[2] != 1)
        return kNoStartCode;
    switch (p[3]) {
    case 0xBA:
        return parsePackHeader(p, n);
    case 0xBC:
        return parseStreamMap(p, n);
    case 0xBD:
    case 0xBF:
    case 0xC0:
    case 0xE0:
        if (m_current.mapSeen)
            return parsePES(p, n);
        return skipUnit(p, n);
    default:
        return skipUnit(p, n);
    }
}

int CMPEG2PSDemux::skipUnit(const uint8_t* p, int n)
{
    if (n < 6)
        return kIncomplete;
    const int size = 6 + readBE16(p + 4);
    return size <= n ? size : kIncomplete;
}

int CMPEG2PSDemux::parsePackHeader(const uint8_t* p, int n)
{
    if (n <= 13)
        return kIncomplete;
    if ((p[4] >> 6) != 1)
        return kBadUnit;
    const int size = 14 + (p[13] & 7);
    if (n < size)
        return kIncomplete;
    m_current.scr = halvedScr(p);
    // The vendor's stuffing carries the frame number.
    if (size == 20)
        m_current.frameNumber = int32_t(readBE32(p + 16));
    m_current.kind = PSUnitInfo::kFrame;
    return size;
}

bool CMPEG2PSDemux::readDescriptors(const uint8_t* d, int length)
{
    int pos = 0;
    while (pos < length) {
        if (pos + 2 > length)
            return false;
        const uint8_t* q = d + pos;
        const int total = q[1] + 2;
        if (pos + total > length)
            return false;
        // Fields are read only from descriptors long enough to hold them.
        for (const auto& kind : kDescriptors) {
            if (kind.tag == q[0] && total >= kind.minSize)
                kind.read(q, m_current);
        }
        pos += total;
    }
    return true;
}

int CMPEG2PSDemux::parseStreamMap(const uint8_t* p, int n)
{
    if (n <= 5)
        return kIncomplete;
    const int mapLength = readBE16(p + 4);
    if (n < mapLength + 6)
        return kIncomplete;
    if (mapLength > kMaxStreamMap)
        return kBadUnit;
    const int infoLength = readBE16(p + 8);
    if (infoLength > mapLength - 4)
        return kBadUnit;
    if (!readDescriptors(p + 10, infoLength))
        return kBadUnit;
    // The entries end where the CRC begins.
    const int end = mapLength + 2;
    if (12 + infoLength > end)
        return kBadUnit;
    const int esMapLength = readBE16(p + 10 + infoLength);
    if (esMapLength > mapLength - infoLength - 6)
        return kBadUnit;
    for (int pos = 12 + infoLength; pos < end;) {
        if (pos + 4 > end)
            return kBadUnit;
        const int streamType = p[pos];
        const int esInfoLength = readBE16(p + pos + 2);
        if (pos + 4 + esInfoLength > end)
            return kBadUnit;
        if (isVideoStreamType(streamType)) {
            m_current.streamFlags |= 1;
            m_current.videoStreamType = streamType;
        } else if (isAudioStreamType(streamType)) {
            m_current.streamFlags |= 2;
            m_current.audioStreamType = streamType;
        } else if (streamType == 0xBD || streamType == 0xBF) {
            m_current.streamFlags |= 4;
            m_current.privateStreamType = streamType;
        }
        if (!readDescriptors(p + pos + 4, esInfoLength))
            return kBadUnit;
        pos += 4 + esInfoLength;
    }
    m_current.mapSeen = 1;
    m_current.kind = PSUnitInfo::kStreamMap;
    return mapLength + 6;
}

int CMPEG2PSDemux::parsePES(const uint8_t* p, int n)
{
    if (n <= 5)
        return kIncomplete;
    const int size = 6 + readBE16(p + 4);
    if (n < size)
        return kIncomplete;
    if (size < 9 || 9 + p[8] > size)
        return kBadUnit;
    const int headerLength = 9 + p[8];
    switch (p[3]) {
    case 0xE0:
        // PES_priority marks the vendor's I and P frames; the kind they
        // keep comes from the pack header or stream map before them.
        if (!(p[6] & 0x08))
            m_current.kind = PSUnitInfo::kBFrame;
        break;
    case 0xC0:
        m_current.kind = PSUnitInfo::kAudio;
        break;
    default:
        if (m_endOfBlock != 1)
            m_current.kind = PSUnitInfo::kPrivate;
        break;
    }
    m_current.scrambling = (p[6] >> 4) & 3;
    if (p[7] >= 0x40 && headerLength >= 14)
        m_current.pts = halvedPts(p);
    const uint8_t marker = p[8 + p[8]];
    // Bit 1: this payload continues the frame being collected.
    if (!(marker & 2) && m_hasPending) {
        m_hasPending = 0;
        if ((m_pending.kind != m_current.kind || m_pending.pts != m_current.pts) && m_endOfBlock != 1)
            emitFrame(m_pending);
    }
    const int payload = size - headerLength;
    if (int64_t(m_payloadFill) + payload <= kPayloadSize) {
        std::memcpy(m_payload.get() + m_payloadFill, p + headerLength, size_t(payload));
        m_payloadFill += payload;
    }
    // Bit 0: more payloads of this frame follow.
    if (marker & 1)
        return size;
    if (m_current.kind == PSUnitInfo::kFrame) {
        // The signed distance on the 45 kHz clock: a time past its wrap (of
        // the 32-bit writers' clock too) moves the calendar on by the true
        // step, an earlier one back.
        const int64_t ticks = ptsDistance45(m_lastPts, m_current.pts);
        advanceCalendar(m_current, ticks45ToMilliseconds(ticks, m_ptsRest));
        m_lastPts = m_current.pts;
    } else if (m_current.kind == PSUnitInfo::kStreamMap) {
        m_lastPts = m_current.pts;
        m_ptsRest = 0;
    }
    const int vst = m_current.videoStreamType;
    const bool picture = m_current.kind == PSUnitInfo::kBFrame || m_current.kind == PSUnitInfo::kFrame ||
                         m_current.kind == PSUnitInfo::kStreamMap;
    // H.264 and H.265 frames may come in several packets of one time stamp:
    // they are held until a packet of another unit shows up.
    if (((vst == 0x1B || vst == 0x24) && picture) || m_endOfBlock == 1) {
        m_pending = m_current;
        m_hasPending = 1;
    } else {
        emitFrame(m_current);
    }
    return size;
}

int32_t CMPEG2PSDemux::rateOf(const PSUnitInfo& u, const uint8_t* payload, int length)
{
    if (u.frameInterval != 0 && m_current.frameInterval <= kMaxIntervalForRate)
        return 90000 / u.frameInterval;
    if (m_videoCodec == 0 && classifyElementaryStream(payload, length) == kESH264)
        m_videoCodec = 2;
    if (m_videoCodec != 2 && m_videoCodec != 4 && m_videoCodec != 8)
        return 0;
    if (!m_parser)
        m_parser.reset(new (std::nothrow) CH264ESParser());
    if (!m_parser)
        return 0;
    SP_FRAME_INFO scratch{};
    m_parser->ParseFrame(payload, length, scratch);
    return scratch.rate;
}

uint32_t CMPEG2PSDemux::emitFrame(const PSUnitInfo& u)
{
    // Nothing collected, nothing to describe.
    if (m_payloadFill == 0)
        return kNothingEmitted;
    m_frame = SP_FRAME_INFO{};
    m_frame.frameptr = m_payload.get();
    m_frame.bodyptr = m_payload.get();
    m_frame.framedatalen = m_payloadFill;
    m_frame.framebodylen = m_payloadFill;
    m_frame.frameseq = u.frameNumber;
    m_frame.timestamp = int32_t(u.pts / 45);
    m_frame.width = u.width;
    m_frame.height = u.height;
    m_frame.year = u.year;
    m_frame.month = u.month;
    m_frame.day = u.day;
    m_frame.hour = u.hour;
    m_frame.minute = u.minute;
    m_frame.second = u.second;
    m_frame.millisecond = u.millisecond;
    m_frame.deinterlace = u.interlaced ? 0 : 2;
    m_frame.streamtype = 145;
    m_frame.bframecount = uint8_t(u.bFrameCount);
    uint32_t result = 0;
    switch (u.kind) {
    case PSUnitInfo::kStreamMap:
        m_frame.frametype = 1;
        m_frame.framesubtype = 0;
        m_frame.encodetype = hikEncodeType(u.videoStreamType);
        m_videoCodec = m_frame.encodetype;
        m_bCounter = 0;
        break;
    case PSUnitInfo::kFrame:
        m_frame.frametype = 1;
        m_frame.framesubtype = 1;
        m_frame.encodetype = hikEncodeType(u.videoStreamType);
        m_bCounter = u.bFrameCount != 0 ? 1 : 0;
        break;
    case PSUnitInfo::kBFrame:
        if (m_bCounter == 0) {
            result = kFrameHeldBack;
            break;
        }
        m_frame.frametype = 1;
        m_frame.framesubtype = 2;
        m_frame.frameseq = u.frameNumber + m_bCounter;
        m_frame.encodetype = hikEncodeType(u.videoStreamType);
        if (++m_bCounter > u.bFrameCount)
            m_bCounter = 0;
        break;
    case PSUnitInfo::kAudio:
        m_frame.frametype = 2;
        m_frame.encodetype = hikEncodeType(u.audioStreamType);
        m_frame.frameseq = -1;
        m_frame.bitspersec = uint32_t(u.audioBitRate);
        if (m_hasMediaInfo) {
            m_frame.samplespersec = int32_t(readLE32(m_mediaInfo + 16));
            m_frame.bitspersample = m_mediaInfo[15];
            m_frame.channels = m_mediaInfo[14];
        } else {
            m_frame.samplespersec = u.audioSampleRate;
            if (u.audioSampleRate != 0)
                m_frame.bitspersample = u.audioBitRate / u.audioSampleRate;
            m_frame.channels = 1;
        }
        m_bCounter = 0;
        break;
    case PSUnitInfo::kPrivate:
        m_frame.frametype = 3;
        m_frame.encodetype = 0;
        m_frame.frameseq = -1;
        m_bCounter = 0;
        break;
    default:
        result = kNothingEmitted;
        break;
    }
    if (result == 0) {
        if (m_frame.encodetype == 4)
            m_frame.deinterlace = 2;
        if (m_frame.frametype == 1)
            m_frame.rate = rateOf(u, m_payload.get(), m_payloadFill);
        if (m_owner)
            m_owner->onDemuxedFrame(&m_frame);
    }
    m_payloadFill = 0;
    return result;
}

} // namespace StreamParser
} // namespace Zolva
