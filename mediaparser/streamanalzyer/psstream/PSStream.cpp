#include "mediaparser/streamanalzyer/psstream/PSStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "mediaparser/esparse/AudioFrameHelpers.h"
#include "mediaparser/esparse/ESParser.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/mpeg-2/PESHelpers.h"
#include "mediaparser/streamanalzyer/mpeg-2/PESParser.h"
#include "mediaparser/utils/ParserLog.h"
#include "streampackage/pspacket/zvps/ZvpsFormat.h"

namespace Zolva {
namespace StreamParser {

namespace {

using StreamPackage::kZvesDescriptorSize;
using StreamPackage::kZvesFieldBias;

constexpr uint32_t kProgramEnd = 0x1B9;
constexpr uint32_t kPackStart = 0x1BA;
constexpr uint32_t kSystemHeader = 0x1BB;
constexpr uint32_t kStreamMap = 0x1BC;
constexpr uint32_t kPrivateStream1 = 0x1BD;
constexpr uint32_t kPaddingStream = 0x1BE;
constexpr uint32_t kPrivateStream2 = 0x1BF;
constexpr int kPackHeader = 14;
constexpr int kMinStreamMap = 16;
// Video encode types above this have no elementary-stream parser; their
// frames are framed by the markers of the device family's PES headers.
constexpr int32_t kMaxParsedType = 36;
constexpr int32_t kMarkedVideo = 129;
constexpr int kHikDeviceSize = 16;

const uint8_t kPackStartBytes[4] = {0, 0, 1, 0xBA};
constexpr uint64_t kPtsMask = 0x1FFFFFFFFull;

uint32_t wordAt(const CLogicData* d, int pos)
{
    return uint32_t(d->byteAt(pos)) << 24 | uint32_t(d->byteAt(pos + 1)) << 16 | uint32_t(d->byteAt(pos + 2)) << 8 |
           d->byteAt(pos + 3);
}

bool isStartCodeWord(uint32_t w)
{
    return (w & 0xFFFFFF00u) == 0x100;
}

bool isLowRateAudio(int32_t encodeType)
{
    return encodeType == 14 || encodeType == 22;
}

// The other vendor's descriptors: tag, name in the log, minimum size and
// whether the company mark is checked.
struct HikDescriptor {
    uint8_t tag;
    const char* name;
    int minSize;
    bool marked;
};
const HikDescriptor kHikDescriptors[] = {
    {0x40, "Stream", 12, true}, {0x41, "Device", 20, true}, {0x42, "Video", 16, false},
    {0x43, "Audio", 11, false}, {0x44, "Video Clip", 10, false},
};

} // namespace

bool isPSStartCode(uint32_t w)
{
    return w == kPackStart || w == kSystemHeader || (w >= kStreamMap && w <= 0x1FF);
}

bool mayFollowPSPacket(uint32_t w)
{
    return isPSStartCode(w) || w == kProgramEnd;
}

int pesPacketLength(const uint8_t* pes, int available)
{
    if (!pes || available < 6)
        return 0;
    return 6 + readBE16(pes + 4);
}

int extractPSPayloads(const uint8_t* data, int length, SPGrowBuffer& out)
{
    if (!data || length < 7)
        return -1;
    uint32_t w = 0xFFFFFFFFu;
    int i = 0;
    while (i < length) {
        w = w << 8 | data[i];
        const bool skip = w == kSystemHeader || w == kStreamMap || w == kPaddingStream;
        const bool payload = w == kPrivateStream1 || w == kPrivateStream2 || w == 0x1C0 || w == 0x1E0;
        if (!skip && !payload) {
            ++i;
            continue;
        }
        const int p = i - 3;
        // A packet whose header the buffer cuts off ends the scan.
        if (length - p < 6)
            break;
        if (payload) {
            PESRange r;
            getPESPayload(data + p, length - p, r);
            if (r.data && r.length > 0 && out.append(r.data, r.length, false) != kSPOk)
                return -1;
        }
        i = p + pesPacketLength(data + p, length - p);
        w = 0xFFFFFFFFu;
    }
    return 0;
}

CPSStream::CPSStream()
{
    m_cutter.setSink(this);
}

CPSStream::~CPSStream() = default;

int CPSStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (data)
        followWindow(*data);
    return CStreamParseBase::ParseData(data, sink);
}

void CPSStream::followWindow(const CLogicData& data)
{
    if (data.clearCount() == m_clears)
        return;
    // The window was cleared (the analyzer's reset): what follows is
    // another stream, read as a new reader reads it.
    m_clears = data.clearCount();
    startStreamOver();
}

void CPSStream::startStreamOver()
{
    m_streamType = 7;
    m_iFrameSeen = false;
    m_previousVideoPts = m_currentVideoPts = 0;
    m_lastVideoTimestamp = 0;
    m_pZVVideoInfo.reset();
    m_pZVAudioInfo.reset();
    m_pHIKStream.reset();
    m_pHIKDevice.reset();
    m_pHIKVideo.reset();
    m_pHIKAudio.reset();
    m_hikMediaInfo.reset();
    m_streamTime = m_frameTime = SPCalendar{};
    m_calendar.reset();
    // Like the frame the cutter holds, packets that wait for a picture of
    // the stream before go with it.
    m_heldPackets.clear();
    m_releasedCopies.clear();
    m_keyFrame.rememberKeyFrame(SP_FRAME_INFO{});
    m_videoSeq = m_audioSeq = m_dataSeq = 1;
    m_ptsFrameRate = 0;
    m_audioEncodeType = m_videoEncodeType = 0;
    m_resumeOffset = 0;
    m_resumeWindow = 0xFFFFFFFFu;
    m_resumePack = -1;
    m_cutter.restart();
    m_clockVideo = 0;
    m_videoIds.clear();
    m_videoIdsFrom = 0;
    m_frameCopies.clear();
    m_streamMap.clear();
    m_privateSubType = 1;
    m_truncated = 0;
}

bool CPSStream::SetOption(const char* name, int64_t value)
{
    if (!name)
        return false;
    if (std::strcmp(name, "drop_frames_before_i") == 0) {
        m_dropBeforeI = value != 0;
        return true;
    }
    if (std::strcmp(name, "auto_detect_video_encode_type") == 0) {
        m_autoDetect = value != 0;
        return true;
    }
    return false;
}

void CPSStream::setHIKMediaInfo(const uint8_t* header)
{
    if (!header)
        return;
    if (!m_hikMediaInfo) {
        m_hikMediaInfo.reset(new (std::nothrow) HikMediaInfo);
        if (!m_hikMediaInfo)
            return;
    }
    m_hikMediaInfo->channels = header[14];
    m_hikMediaInfo->bitsPerSample = header[15];
    m_hikMediaInfo->sampleRate = int32_t(readLE32(header + 16));
    m_hikMediaInfo->bitRate = int32_t(readLE32(header + 20));
}

bool CPSStream::IsFrameHeader(uint32_t window)
{
    if (window != kPackStart)
        return false;
    m_lastHeader = window;
    return true;
}

int CPSStream::trySkipPSHeader(CLogicData* data, int s) const
{
    const int size = data->size();
    if (s + 13 >= size)
        return 0;
    const int length = kPackHeader + (data->byteAt(s + 13) & 7);
    if (s + length > size)
        return 0;
    if (s + length + 4 <= size && !mayFollowPSPacket(wordAt(data, s + length)))
        SP_LOG(2, "After PS Header is not a Valid ID, MAYBE some wrong in data.\n");
    return length;
}

int CPSStream::trySkipPESOrSystemHeader(CLogicData* data, int p, bool packetMode) const
{
    const int size = data->size();
    if (p + 6 > size)
        return 0;
    const int length = 6 + (data->byteAt(p + 4) << 8 | data->byteAt(p + 5));
    if (p + length > size)
        return 0;
    if (p + length + 4 <= size) {
        if (!mayFollowPSPacket(wordAt(data, p + length))) {
            SP_LOG(2, "After PES(or System header) is not a Valid ID, MAYBE some wrong in data.\n");
            // The packet's body is searched again for start codes.
            if (packetMode)
                return 6;
        }
        return length;
    }
    return packetMode ? 0 : length;
}

bool CPSStream::BuildFrame(CLogicData* data, int s, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    // The resume point belongs to one pack: any other start begins afresh.
    const int64_t pack = data->baseOffset() + s;
    if (pack != m_resumePack || data->clearCount() != m_resumeClears) {
        m_resumeOffset = 0;
        m_resumeWindow = 0xFFFFFFFFu;
    }
    m_resumePack = pack;
    m_resumeClears = data->clearCount();

    int q = s + m_resumeOffset;
    uint32_t w = m_resumeWindow;
    if (m_resumeOffset == 0) {
        const int h = trySkipPSHeader(data, s);
        if (h == 0)
            return false;
        q += h;
        w = 0xFFFFFFFFu;
    }
    const int size = data->size();
    while (q < size) {
        w = w << 8 | data->byteAt(q);
        if (!isStartCodeWord(w)) {
            ++q;
            continue;
        }
        if (w == kPackStart) {
            const int length = q - 3 - s;
            uint8_t* p = data->getPointer(s, length);
            if (!p)
                return false;
            info->streamtype = 7;
            info->framedatalen = length;
            info->framebodylen = length;
            info->frameptr = p;
            info->bodyptr = p;
            m_resumeOffset = 0;
            m_resumeWindow = 0xFFFFFFFFu;
            return true;
        }
        if (w == kSystemHeader || w >= kStreamMap) {
            const int n = trySkipPESOrSystemHeader(data, q - 3, w != kSystemHeader && w != kStreamMap);
            if (n == 0) {
                m_resumeOffset = q - 3 - s;
                m_resumeWindow = 0xFFFFFFFFu;
                return false;
            }
            q = q - 3 + n;
            w = 0xFFFFFFFFu;
            continue;
        }
        ++q;
    }
    m_resumeOffset = q - s;
    m_resumeWindow = w;
    return false;
}

void CPSStream::DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    OnFrame(info, ex);
}

int CPSStream::OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (!info)
        return kSPBadParam;
    if (info->streamtype == 7)
        processPack(info->frameptr, info->framedatalen);
    else if (info->streamtype == 11)
        deliverCutFrame(info);
    return kSPOk;
}

void CPSStream::processPack(const uint8_t* pack, int n)
{
    if (!pack || n <= 13)
        return;
    const int start = kPackHeader + (pack[13] & 7);
    uint32_t w = 0xFFFFFFFFu;
    for (int a = start; a < n; ++a) {
        w = w << 8 | pack[a];
        if (!isStartCodeWord(w))
            continue;
        const int p = a - 3;
        if (p < start)
            continue;
        const uint8_t* at = pack + p;
        const int remaining = n - p;
        int used;
        if (w == kStreamMap) {
            used = parsePSMapTable(at, remaining);
            m_privateSubType = 0;
        } else if (isPSAudioStream(w)) {
            used = buildAndCallBackAudioFrame(at, remaining);
        } else if (isPSVideoStream(w)) {
            used = handleVideoPES(at, remaining);
        } else if (w == kPrivateStream1) {
            used = handlePrivatePES(at, remaining);
        } else if (w > kStreamMap) {
            used = CPESParser::getPesLength(at, remaining);
        } else {
            continue;
        }
        // Every unit moves the walk on by at least its start code.
        a = p + std::max(used, 4) - 1;
        w = 0xFFFFFFFFu;
    }
}

int CPSStream::parsePSMapTable(const uint8_t* p, int len)
{
    constexpr int kBad = 4;
    if (len < kMinStreamMap) {
        SP_LOG(2, "PS MAP must more than %d bytes, actual:%d.\n", kMinStreamMap, len);
        return kBad;
    }
    const int total = 6 + readBE16(p + 4);
    if (len < total) {
        SP_LOG(2, "Program_stream_map_length(%d) is LESS than the input buffer len(%d).\n", total - 6, len);
        return kBad;
    }
    const int info = readBE16(p + 8);
    if (total < info + kMinStreamMap) {
        SP_LOG(2, "Program_stream_info_length(%d) is too large, PS MAP len(%d).\n", info, total);
        return kBad;
    }
    const int esml = readBE16(p + 10 + info);
    if (esml + info + kMinStreamMap != total && esml + info + kMinStreamMap != total + 4) {
        SP_LOG(2, "Wrong in Elementary Stream Map.\n");
        return kBad;
    }
    readDescriptors(p + 10, info, 0);
    const int end = total - 4;
    for (int pos = 12 + info; pos < end;) {
        if (end - pos < 4) {
            SP_LOG(2, "Wrong in Elementary Stream Map.\n");
            return kBad;
        }
        const uint8_t streamType = p[pos];
        const uint32_t key = 0x100u + p[pos + 1];
        const int esInfo = readBE16(p + pos + 2);
        auto it = m_streamMap.find(key);
        if (it == m_streamMap.end()) {
            try {
                m_streamMap.emplace(key, streamType);
            } catch (const std::bad_alloc&) {
                return kBad;
            }
        } else if (it->second != streamType) {
            SP_LOG(4, "PS MAP: stream type of %08X changed, old value:%d, new value:%d.\n", key, it->second,
                   streamType);
            it->second = streamType;
        }
        if (esInfo > end - pos - 4) {
            SP_LOG(2, "Wrong stream info len in PS MAP.\n");
            return kBad;
        }
        readDescriptors(p + pos + 4, esInfo, key);
        pos += 4 + esInfo;
    }
    return total;
}

void CPSStream::readDescriptors(const uint8_t* d, int length, uint32_t key)
{
    int pos = 0;
    while (pos + 2 < length) {
        const int left = length - pos;
        if (left > 3 && std::memcmp(d + pos, StreamPackage::kZvesTag, 4) == 0) {
            m_streamType = 31;
            const uint8_t* z = d + pos;
            const int size = int(kZvesDescriptorSize);
            if (CPESParser::isAudioStreamId(key)) {
                if (left < size) {
                    pos += 4;
                    continue;
                }
                if (!m_pZVAudioInfo)
                    m_pZVAudioInfo.reset(new (std::nothrow) ZvesAudio);
                if (!m_pZVAudioInfo) {
                    SP_LOG(2, "m_pZVAudioInfo is NULL, MAYBE malloc failed!\n");
                    pos += 4;
                    continue;
                }
                m_pZVAudioInfo->encodeType = readBE16(z + StreamPackage::kZvesOffsetCodec);
                m_pZVAudioInfo->sampleRate =
                    int32_t(readBE32(z + StreamPackage::kZvesOffsetSampleRate) - kZvesFieldBias);
                m_pZVAudioInfo->bitsPerSample =
                    int32_t(readBE16(z + StreamPackage::kZvesOffsetBitsPerSample)) - int32_t(kZvesFieldBias);
                m_pZVAudioInfo->channels =
                    int32_t(readBE16(z + StreamPackage::kZvesOffsetChannels)) - int32_t(kZvesFieldBias);
                pos += size;
            } else if (CPESParser::isVideoStreamId(key)) {
                if (left < size) {
                    pos += 4;
                    continue;
                }
                if (!m_pZVVideoInfo)
                    m_pZVVideoInfo.reset(new (std::nothrow) uint8_t[kZvesDescriptorSize]);
                if (!m_pZVVideoInfo) {
                    SP_LOG(2, "m_pZVVideoInfo is NULL, MAYBE malloc failed!\n");
                    pos += 4;
                    continue;
                }
                std::memcpy(m_pZVVideoInfo.get(), z, kZvesDescriptorSize);
                m_streamTime = unpackDateTime(readLE32(z + StreamPackage::kZvesOffsetDateTime));
                m_streamTime.millisecond = 0;
                mapTimeRead();
                pos += size;
            } else {
                // Under the program or a stream that is neither audio nor
                // video: nothing to read, but no byte of it is a tag.
                pos += std::min(size, left);
            }
            continue;
        }
        const uint8_t tag = d[pos];
        if (tag >= 0x40 && tag <= 0x44) {
            pos += readHikDescriptor(d + pos, left);
            continue;
        }
        pos += std::min(d[pos + 1] + 2, left);
    }
}

int CPSStream::readHikDescriptor(const uint8_t* d, int left)
{
    const HikDescriptor& kind = kHikDescriptors[d[0] - 0x40];
    const int size = d[1] + 2;
    const int taken = std::min(size, left);
    if (taken < kind.minSize) {
        SP_LOG(2, "Descriptor len is too small, MAYBE not HIK %s descriptor.\n", kind.name);
        return taken;
    }
    if (kind.marked && (d[2] != 'H' || d[3] != 'K')) {
        SP_LOG(2, "Wrong compony mark, need:'HK', actual:'%c%c'.\n", d[2], d[3]);
        return taken;
    }
    switch (d[0]) {
    case 0x40:
        if (!m_pHIKStream)
            m_pHIKStream.reset(new (std::nothrow) uint8_t(0));
        if (!m_pHIKStream) {
            SP_LOG(2, "m_pHIKStream is NULL, MAYBE malloc failed!\n");
            return taken;
        }
        m_streamTime = hikDescriptorTime(d);
        *m_pHIKStream = d[11] & 7;
        mapTimeRead();
        break;
    case 0x41:
        if (!m_pHIKDevice)
            m_pHIKDevice.reset(new (std::nothrow) uint8_t[kHikDeviceSize]);
        if (!m_pHIKDevice) {
            SP_LOG(2, "m_pHIKDevice is NULL, MAYBE malloc failed!\n");
            return taken;
        }
        std::memcpy(m_pHIKDevice.get(), d + 4, kHikDeviceSize);
        break;
    case 0x42:
        if (!m_pHIKVideo)
            m_pHIKVideo.reset(new (std::nothrow) HikVideo);
        if (!m_pHIKVideo) {
            SP_LOG(2, "m_pHIKVideo is NULL, MAYBE malloc failed!\n");
            return taken;
        }
        m_pHIKVideo->width = readBE16(d + 6);
        m_pHIKVideo->height = readBE16(d + 8);
        m_pHIKVideo->interlaced = d[10] >> 7;
        m_pHIKVideo->frameInterval = d[13] << 15 | d[14] << 7 | d[15] >> 1;
        break;
    case 0x43:
        if (!m_pHIKAudio)
            m_pHIKAudio.reset(new (std::nothrow) HikAudio);
        if (!m_pHIKAudio) {
            SP_LOG(2, "m_pHIKAudio is NULL, MAYBE malloc failed!\n");
            return taken;
        }
        m_pHIKAudio->channelFlag = d[4] & 1;
        m_pHIKAudio->sampleRate = d[5] << 14 | d[6] << 6 | d[7] >> 2;
        m_pHIKAudio->bitRate = d[8] << 14 | d[9] << 6 | d[10] >> 2;
        break;
    default:
        break;
    }
    m_streamType = 145;
    return taken;
}

bool CPSStream::isPSVideoStream(uint32_t startCode)
{
    auto it = m_streamMap.find(startCode);
    if (it == m_streamMap.end())
        return CPESParser::isVideoStreamId(startCode);
    const uint8_t type = it->second;
    if (!m_autoDetect) {
        switch (type) {
        case 0x02: m_videoEncodeType = kEncodeMPEG2; return true;
        case 0x24: m_videoEncodeType = kEncodeH265; return true;
        case 0x80: m_videoEncodeType = kEncodeSVAC; return true;
        default: break;
        }
    }
    switch (type) {
    case 0xB0: m_videoEncodeType = kMarkedVideo; return true;
    case 0xB1: m_videoEncodeType = 3; return true;
    default: return CPESParser::isVideoStreamId(startCode);
    }
}

bool CPSStream::isPSAudioStream(uint32_t startCode)
{
    auto it = m_streamMap.find(startCode);
    if (it != m_streamMap.end()) {
        switch (it->second) {
        case 0x03: case 0x04: m_audioEncodeType = 31; return true;
        case 0x0F: m_audioEncodeType = 26; return true;
        case 0x90: m_audioEncodeType = 14; return true;
        case 0x91: m_audioEncodeType = 22; return true;
        case 0x92: m_audioEncodeType = 34; return true;
        default: break;
        }
    }
    return CPESParser::isAudioStreamId(startCode);
}

int CPSStream::handleVideoPES(const uint8_t* p, int len)
{
    PESPayload payload{};
    const int used = CPESParser::GetPayloadWithParse(p, len, &payload);
    if (payload.error)
        m_truncated = 1;
    if (!payload.data || payload.length == 0)
        return used;
    m_previousVideoPts = m_currentVideoPts;
    uint64_t pts = 0;
    const bool timed = CPESParser::GetPTS(p, len, &pts);
    if (timed) {
        m_currentVideoPts = pts == 0 ? m_previousVideoPts : pts;
        if (m_currentVideoPts > m_previousVideoPts)
            m_ptsFrameRate = int32_t(90000 / (m_currentVideoPts - m_previousVideoPts));
    }
    if (!payload.priority)
        m_privateSubType = 2;
    // The pictures' clock follows the first video stream (the lowest id:
    // a second may be muxed ahead of it); the frames of another are told
    // apart by where they begin.
    const uint8_t id = p[3];
    if (m_clockVideo == 0 || id < m_clockVideo) {
        if (m_clockVideo != 0)
            m_calendar.clockStreamChanged();
        m_clockVideo = id;
    }
    if (timed && id == m_clockVideo) {
        uint64_t dts = pts;
        CPESParser::GetDTS(p, len, &dts);
        m_calendar.videoRead(int64_t(pts & kPtsMask), int64_t(dts & kPtsMask));
    } else if (timed) {
        m_calendar.otherVideoRead(int64_t(pts & kPtsMask));
    }
    noteVideoPayload(id);
    if (!m_cutter.parser() || m_cutter.parser()->GetEncodeType() == 0)
        m_cutter.setType(m_videoEncodeType);
    if (m_videoEncodeType <= kMaxParsedType || m_videoEncodeType == kMarkedVideo)
        m_cutter.input(payload, timed, pts);
    // The packets that waited for this picture, or for the one it cut.
    releaseDated();
    return used;
}

void CPSStream::noteVideoPayload(uint8_t id)
{
    // Only where the stream changes; those before the last frame's start
    // but the one it lies in go.
    // Past the cap, frames that began before the oldest change kept are
    // taken for the clock's stream's. Where no record can be kept, none is.
    const int64_t at = m_cutter.bytesFed();
    if (m_videoIds.empty() || m_videoIds.back().id != id) {
        if (m_videoIds.size() >= kMaxVideoIds) {
            m_videoIds.pop_front();
            m_videoIdsFrom = m_videoIds.front().at;
        }
        try {
            m_videoIds.push_back(VideoIdAt{at, id});
        } catch (const std::bad_alloc&) {
        }
    }
}

uint8_t CPSStream::videoIdAt(int64_t at)
{
    if (at < m_videoIdsFrom)
        return m_clockVideo;
    while (m_videoIds.size() > 1 && m_videoIds[1].at <= at)
        m_videoIds.pop_front();
    return m_videoIds.empty() ? m_clockVideo : m_videoIds.front().id;
}

void CPSStream::setAudioParameters(SP_FRAME_INFO& info, const uint8_t* payload, int length)
{
    if (m_pZVAudioInfo) {
        const ZvesAudio& z = *m_pZVAudioInfo;
        info.channels = z.channels;
        info.bitspersample = z.bitsPerSample;
        info.samplespersec = z.sampleRate;
        if (z.encodeType != info.encodetype)
            SP_LOG(3, "EncodeType in ZVES is not same with PS MAP.\n");
        info.encodetype = z.encodeType;
    } else if (m_pHIKAudio) {
        const HikAudio& a = *m_pHIKAudio;
        info.bitspersec = uint32_t(a.bitRate);
        info.samplespersec = a.sampleRate;
        if (m_hikMediaInfo) {
            const HikMediaInfo& m = *m_hikMediaInfo;
            info.channels = m.channels;
            info.bitspersample = m.bitsPerSample;
            if (m.bitRate != a.bitRate || m.sampleRate != a.sampleRate)
                SP_LOG(3, "Parameter is different between HIKMediaInfo and AudioDescriptor, AudioDescriptor is "
                          "prior!\n");
        } else {
            info.channels = a.channelFlag ? a.channelFlag : 1;
            if (isLowRateAudio(info.encodetype))
                info.bitspersample = a.sampleRate ? a.bitRate / a.sampleRate : 0;
            else
                info.bitspersample = 16;
        }
    } else if (m_hikMediaInfo) {
        const HikMediaInfo& m = *m_hikMediaInfo;
        info.channels = m.channels;
        info.bitspersample = m.bitsPerSample;
        info.samplespersec = m.sampleRate;
        info.bitspersec = uint32_t(m.bitRate);
    } else {
        info.channels = 1;
        info.bitspersample = 16;
        info.samplespersec = isLowRateAudio(info.encodetype) ? 8000 : 16000;
        if (info.encodetype == 26)
            readADTSHeader(payload, length, info.samplespersec, info.channels);
    }
}

int CPSStream::deliverPESFrame(const uint8_t* p, int len, int32_t frameType, PESPayload& payload)
{
    const int used = CPESParser::GetPayloadWithParse(p, len, &payload);
    if (!payload.data || (m_dropBeforeI && !m_iFrameSeen))
        return used;
    const bool audio = frameType == 2;
    int32_t& sequence = audio ? m_audioSeq : m_dataSeq;
    SP_FRAME_INFO info{};
    info.frametype = frameType;
    info.streamtype = m_streamType;
    uint64_t pts = 0;
    const bool timed = CPESParser::GetPTS(p, len, &pts);
    if (timed)
        info.timestamp = int32_t(pts / 90);
    setFrameCalendar(info, m_streamTime);
    info.frameptr = info.bodyptr = const_cast<uint8_t*>(payload.data);
    info.framedatalen = info.framebodylen = int32_t(payload.length);
    if (audio) {
        info.encodetype = m_audioEncodeType;
        setAudioParameters(info, payload.data, int(payload.length));
    }
    info.frameseq = sequence++;
    info.truncated = payload.error;
    if (m_pHIKVideo)
        datePacket(info, p[3], timed, pts);
    else
        emit(info);
    return used;
}

void CPSStream::datePacket(SP_FRAME_INFO& info, int id, bool timed, uint64_t pts)
{
    const size_t n = info.framedatalen > 0 ? size_t(info.framedatalen) : 0;
    uint64_t ticket = 0;
    try {
        ticket = m_calendar.packet(id, timed, int64_t(pts & kPtsMask), n, frameCalendar(info));
    } catch (const std::bad_alloc&) {
        // No room for its record: what waits goes out as things stand,
        // then this packet as read.
        m_calendar.endOfInput();
        releaseDated();
        emit(info);
        return;
    }
    // Nothing waits before it: out with the bytes where they lie.
    if (releaseDated(ticket, &info))
        return;
    HeldPacket packet;
    packet.ticket = ticket;
    packet.info = info;
    try {
        packet.bytes.assign(info.frameptr, info.frameptr + n);
        m_heldPackets.push_back(std::move(packet));
    } catch (const std::bad_alloc&) {
        // No room to hold it: what waits goes out as things stand, and so
        // does this packet.
        m_calendar.endOfInput();
        if (!releaseDated(ticket, &info))
            emit(info);
    }
}

void CPSStream::releaseHeld(const SPCalendar* date)
{
    HeldPacket& packet = m_heldPackets.front();
    SP_FRAME_INFO info = packet.info;
    static uint8_t none = 0;
    uint8_t* copy = m_releasedCopies.pushCopy(packet.bytes.data(), packet.bytes.size());
    info.frameptr = info.bodyptr = copy ? copy : &none;
    if (!copy)
        info.framedatalen = info.framebodylen = 0;
    m_heldPackets.pop_front();
    if (date)
        setFrameCalendar(info, *date);
    emit(info);
}

bool CPSStream::releaseDated(uint64_t current, SP_FRAME_INFO* info)
{
    // The calendar answers in the order read. Should it ever fall out of
    // step with what is held, nothing swaps dates: a held packet it has no
    // record of goes out as read, and a date whose packet is not here is
    // dropped.
    CPtsCalendar::Dated dated;
    while (m_calendar.nextDated(dated)) {
        while (!m_heldPackets.empty() && m_heldPackets.front().ticket < dated.ticket)
            releaseHeld(nullptr);
        if (!m_heldPackets.empty() && m_heldPackets.front().ticket == dated.ticket) {
            releaseHeld(&dated.date);
        } else if (info && dated.ticket == current) {
            setFrameCalendar(*info, dated.date);
            emit(*info);
            return true;
        }
    }
    return false;
}

void CPSStream::BeginParse()
{
    m_frameCopies.clear();
    m_releasedCopies.clear();
}

int CPSStream::buildAndCallBackAudioFrame(const uint8_t* p, int len)
{
    PESPayload payload{};
    return deliverPESFrame(p, len, 2, payload);
}

int CPSStream::handlePrivatePES(const uint8_t* p, int len)
{
    PESPayload payload{};
    const int used = deliverPESFrame(p, len, 3, payload);
    // The walk goes on inside the packet when its header carries more than
    // the fixed part.
    return payload.data ? 6 + int(payload.length) : used;
}

void CPSStream::deliverCutFrame(SP_FRAME_INFO* info)
{
    const bool key = info->framesubtype == 0;
    if (key)
        m_iFrameSeen = true;
    // A frame carries the PTS of the packet it begins in (a PTS of 0 too),
    // or of a later packet of its access unit; one the stream gives no time
    // of its own carries the time of the last frame before it that had one.
    uint64_t pts = 0;
    const bool timed = m_cutter.frameTime(pts);
    // The marked types' key frames are the ones behind a map.
    const bool dateKey = info->encodetype > kMaxParsedType ? m_privateSubType == 0 : key;
    SPCalendar date;
    if (m_pHIKVideo) {
        // Every picture counts for the dates, those left out too.
        CPtsCalendar::Picture picture;
        picture.key = dateKey;
        picture.timed = timed;
        picture.time = int64_t(pts & kPtsMask);
        picture.own = m_cutter.frameTimeIsOwn();
        picture.at = m_cutter.frameStart();
        picture.bytes = info->framedatalen;
        picture.other = videoIdAt(picture.at) != m_clockVideo;
        const SPCalendar asRead = m_videoSeq == 1 || info->encodetype == kMarkedVideo ? m_streamTime : m_frameTime;
        date = m_calendar.picture(picture, asRead);
    }
    if (m_dropBeforeI && !m_iFrameSeen) {
        m_privateSubType = 1;
        return;
    }
    if (m_videoSeq == 1 || info->encodetype == kMarkedVideo)
        m_frameTime = m_streamTime;
    info->streamtype = m_streamType;
    setFrameCalendar(*info, m_frameTime);
    info->timestamp = timed ? int32_t(pts / 90) : int32_t(m_lastVideoTimestamp);
    if (!key)
        m_keyFrame.takeKeyFrameFields(info);
    if (info->encodetype > kMaxParsedType)
        info->framesubtype = m_privateSubType;
    if (m_pHIKVideo) {
        setFrameCalendar(*info, date);
        if (info->encodetype == kMarkedVideo)
            info->deinterlace = m_pHIKVideo->interlaced ? 0 : 2;
        info->width = m_pHIKVideo->width;
        info->height = m_pHIKVideo->height;
        if (m_pHIKVideo->frameInterval != 0)
            info->rate = 90000 / m_pHIKVideo->frameInterval;
    }
    if (info->rate <= 0)
        info->rate = m_ptsFrameRate;
    if (uint8_t* copy = m_frameCopies.pushCopy(info->frameptr, info->framedatalen)) {
        const int64_t header = info->bodyptr && info->frameptr ? info->bodyptr - info->frameptr : 0;
        info->frameptr = copy;
        info->bodyptr = copy + header;
        info->frameseq = m_videoSeq++;
        m_lastVideoTimestamp = info->timestamp;
        info->truncated = m_truncated;
        m_truncated = 0;
        emit(*info);
    }
    if (key)
        m_keyFrame.rememberKeyFrame(*info);
    m_privateSubType = 1;
    m_frameTime = m_streamTime;
    // Packets that waited for this picture go out behind it.
    if (m_pHIKVideo)
        releaseDated();
}

void CPSStream::mapTimeRead()
{
    try {
        m_calendar.mapRead(m_streamTime, m_cutter.bytesFed());
    } catch (const std::bad_alloc&) {
        // No room to keep it: the map dates nothing.
    }
    releaseDated();
}

void CPSStream::emit(SP_FRAME_INFO& info)
{
    if (m_frameCallBack)
        m_frameCallBack->OnFrame(&info, nullptr);
}

int CPSStream::FlushData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    // A pack start behind the last pack completes it.
    if (data->setInput(kPackStartBytes, sizeof kPackStartBytes) == kSPOk)
        ParseData(data, sink);
    m_frameCallBack = sink;
    m_previousVideoPts = m_currentVideoPts;
    // A map that turned the video to a marked type after a parser took it
    // leaves the frames with the parser: its last one comes out too. The
    // last picture goes out first: it may date the packets behind its map.
    if (m_videoEncodeType <= kMaxParsedType || m_cutter.parser())
        m_cutter.flush();
    // The pictures the held packets wait for do not come.
    m_calendar.endOfInput();
    releaseDated();
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
