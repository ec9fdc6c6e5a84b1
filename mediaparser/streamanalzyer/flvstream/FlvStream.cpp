#include "mediaparser/streamanalzyer/flvstream/FlvStream.h"

#include <cstring>
#include <new>

#include "mediaparser/esparse/AudioFrameHelpers.h"
#include "mediaparser/esparse/FLV1ESParser.h"
#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/esparse/MPEG4ESParser.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/flvstream/FlvAvc.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int kTagHeader = 11;
// Tag header, and the previous-tag-size field behind the data.
constexpr int kTagOverhead = kTagHeader + 4;
constexpr int kAudioTag = 8;
constexpr int kVideoTag = 9;
constexpr int kScriptTag = 18;
const uint8_t kStartCode[4] = {0, 0, 0, 1};

bool isTagHeader(const uint8_t* h)
{
    return (h[0] == kAudioTag || h[0] == kVideoTag || h[0] == kScriptTag) && readBE24(h + 1) != 0 &&
           readBE24(h + 8) == 0;
}

int32_t audioEncodeType(int soundFormat, bool sixteenBits)
{
    switch (soundFormat) {
    case 0: return 16;
    case 1: return 13;
    case 3: return sixteenBits ? 16 : 7;
    case 7: return 14;
    case 8: return 22;
    case 10: return 26;
    default: return 0;
    }
}

// Sampling frequency of an AAC sampling index; 0 for the indices without one.
int32_t aacSampleRate(int index)
{
    static const int32_t kRates[12] = {96000, 88200, 64000, 48000, 44100, 32000,
                                       24000, 22050, 16000, 12000, 11025, 8000};
    return index >= 0 && index < 12 ? kRates[index] : 0;
}

void storeParameterSet(SPGrowBuffer& to, const uint8_t* set, int length)
{
    if (length <= 0)
        return;
    if (to.append(kStartCode, 4, false) != kSPOk || to.append(set, length, false) != kSPOk)
        to.reset();
}

} // namespace

CFlvStream::CFlvStream() = default;

CFlvStream::~CFlvStream()
{
    try {
        m_parser.reset();
    } catch (...) {
    }
}

bool CFlvStream::IsHeaderWord(uint32_t window)
{
    const uint32_t type = window >> 24;
    return (type == kAudioTag || type == kVideoTag) && (window & 0xFFFFFF) != 0;
}

bool CFlvStream::IsFrameHeader(uint32_t window)
{
    if (!IsHeaderWord(window))
        return false;
    m_lastHeader = window >> 24;
    return true;
}

void CFlvStream::DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (m_frameCallBack)
        m_frameCallBack->OnFrame(info, nullptr);
}

int CFlvStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    m_frameCallBack = sink;
    BeginParse();
    // The analyzer has handed on what the last call delivered.
    m_copies.clear();
    const int size = data->size();
    int p = 0;
    while (p + kTagHeader < size) {
        const uint8_t* h = data->getPointer(p, kTagHeader);
        if (!h || !isTagHeader(h)) {
            ++p;
            continue;
        }
        const int dataSize = int(readBE24(h + 1));
        SP_FRAME_INFO info{};
        SP_FRAME_INFO_EX ex{};
        info.streamtype = 18;
        // Tags go out in stream order: an incomplete one ends the walk.
        if (!BuildFrame(data, p, &info, &ex))
            break;
        CheckFrameEnd(data, p, &info, &ex);
        const int headerLen = info.frameptr && info.bodyptr ? int(info.bodyptr - info.frameptr) : 0;
        data->markFrame(p + headerLen, p);
        if (info.frametype == 1 || info.frametype == 2)
            DeliverFrame(&info, &ex);
        p += dataSize + kTagOverhead;
    }
    EndParse();
    return data->consume(p);
}

bool CFlvStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const uint8_t* h = data->getPointer(pos, kTagHeader);
    if (!h)
        return false;
    const int dataSize = int(readBE24(h + 1));
    if (int64_t(pos) + dataSize + kTagOverhead > data->size())
        return false;
    uint8_t* tag = data->getPointer(pos, dataSize + kTagOverhead);
    if (!tag)
        return false;
    info->timestamp = int32_t(uint32_t(tag[7]) << 24 | readBE24(tag + 4));
    switch (tag[0]) {
    case kVideoTag:
        info->frametype = 1;
        info->deinterlace = 2;
        readVideoTag(tag + kTagHeader, dataSize, info);
        break;
    case kAudioTag:
        info->frametype = 2;
        readAudioTag(tag + kTagHeader, dataSize, info);
        break;
    case kScriptTag:
        info->frametype = 3;
        break;
    default:
        break;
    }
    return true;
}

void CFlvStream::CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const uint8_t* h = data->getPointer(pos, kTagHeader);
    if (!h)
        return;
    const uint32_t dataSize = readBE24(h + 1);
    const uint8_t* tail = data->getPointer(pos + kTagHeader + int(dataSize), 4);
    if (!tail || readBE32(tail) != dataSize + kTagHeader)
        info->valid = 2;
}

void CFlvStream::readVideoTag(uint8_t* d, int dataSize, SP_FRAME_INFO* info)
{
    const int frameType = d[0] >> 4;
    const int codec = d[0] & 15;
    info->encodetype = 0;
    info->framesubtype = frameType == 2 ? 1 : 0;
    if (codec == 2 || codec == 9) {
        if (!m_parser) {
            if (codec == 2)
                m_parser.reset(new (std::nothrow) CFLV1ESParser());
            else
                m_parser.reset(new (std::nothrow) CMPEG4ESParser());
        }
        const int length = dataSize - 1;
        if (length > 0) {
            info->frameptr = info->bodyptr = d + 1;
            info->framedatalen = info->framebodylen = length;
            if (m_parser)
                m_parser->ParseFrame(d + 1, length, *info);
        }
        fillFrameInfo(info);
        info->encodetype = codec == 2 ? kEncodeFLV1 : kEncodeMPEG4;
        info->frameseq = nextCounterValue();
        return;
    }
    // AVC: packet type and composition time in front of the data; a tag
    // too short for them carries nothing.
    if (codec != 7 || dataSize < 5)
        return;
    m_avcPacketType = d[1];
    if (!m_parser)
        m_parser.reset(new (std::nothrow) CH264ESParser());
    if (m_avcPacketType == 0) {
        readAvcSequenceHeader(d + 5, dataSize - 5);
    } else if (m_avcPacketType == 1) {
        info->encodetype = kEncodeH264;
        buildAvcFrame(d + 5, dataSize - 5, info);
        info->frameseq = nextCounterValue();
    }
}

void CFlvStream::readAvcSequenceHeader(const uint8_t* record, int length)
{
    // Each sequence header replaces what the last one said. The first SPS
    // and the first PPS are taken, each only when it lies inside the tag.
    m_sps.reset();
    m_pps.reset();
    if (length < 8)
        return;
    const int spsLength = readBE16(record + 6);
    if (8 + spsLength > length)
        return;
    storeParameterSet(m_sps, record + 8, spsLength);
    // Behind the SPS: the PPS count, which is not read, and the first PPS.
    const int at = 8 + spsLength + 1;
    if (at + 2 > length)
        return;
    const int ppsLength = readBE16(record + at);
    if (at + 2 + ppsLength > length)
        return;
    storeParameterSet(m_pps, record + at + 2, ppsLength);
}

void CFlvStream::buildAvcFrame(const uint8_t* units, int length, SP_FRAME_INFO* info)
{
    if (info->framesubtype != 0 && info->framesubtype != 1)
        return;
    // Every unit must lie inside the tag, or the frame carries nothing.
    const FlvAvcUnits scan = scanFlvAvcUnits(units, length);
    if (scan.cut)
        return;
    const bool addSets = info->framesubtype == 0 && !scan.ownParameterSets;
    const int64_t total = scan.startCodeBytes + (addSets ? m_sps.size() + m_pps.size() : 0);
    if (total == 0)
        return;
    uint8_t* out = m_copies.pushBlock(int(total));
    if (!out)
        return;
    writeFlvAvcFrame(units, scan, addSets ? m_sps.data() : nullptr, addSets ? m_sps.size() : 0,
                     addSets ? m_pps.data() : nullptr, addSets ? m_pps.size() : 0, out);
    info->frameptr = info->bodyptr = out;
    info->framedatalen = info->framebodylen = int(total);
    if (m_parser)
        m_parser->ParseFrame(out, int(total), *info);
    fillFrameInfo(info);
}

void CFlvStream::readAudioTag(uint8_t* d, int dataSize, SP_FRAME_INFO* info)
{
    static const int32_t kSoundRates[4] = {5500, 11000, 22000, 44000};
    const uint8_t h = d[0];
    const int format = h >> 4;
    info->samplespersec = kSoundRates[(h >> 2) & 3];
    info->bitspersample = (h & 2) ? 16 : 8;
    info->channels = (h & 1) ? 2 : 1;
    info->encodetype = audioEncodeType(format, (h & 2) != 0);
    if (format != 10) {
        // The audio header byte travels with the frame.
        info->frameptr = info->bodyptr = d;
        info->framedatalen = info->framebodylen = dataSize;
        info->frameseq = nextCounterValue2();
        return;
    }
    // AAC: a tag without its packet type carries nothing.
    if (dataSize < 2)
        return;
    const uint8_t packetType = d[1];
    if (packetType == 0) {
        if (dataSize >= 4) {
            m_aacConfig[0] = d[2];
            m_aacConfig[1] = d[3];
        }
    }
    const uint16_t config = aacConfig();
    if (const int32_t rate = aacSampleRate((config >> 7) & 15))
        info->samplespersec = rate;
    if (packetType == 0) {
        info->frametype = 0;
        info->frameptr = info->bodyptr = d;
        info->framedatalen = info->framebodylen = dataSize;
        return;
    }
    if (packetType != 1)
        return;
    info->channels = (config >> 3) & 15;
    const int payload = dataSize - 2;
    uint8_t* out = m_copies.pushBlock(payload + 7);
    if (!out)
        return;
    buildADTSHeader(m_aacConfig, 2, payload, out);
    if (payload > 0)
        std::memcpy(out + 7, d + 2, size_t(payload));
    info->frameptr = info->bodyptr = out;
    info->framedatalen = info->framebodylen = payload + 7;
    info->frameseq = nextCounterValue2();
}

} // namespace StreamParser
} // namespace Zolva
