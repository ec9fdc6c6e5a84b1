#include "mediaparser/streamanalzyer/avistream/AVIStream.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "mediaparser/esparse/AudioFrameHelpers.h"
#include "mediaparser/esparse/ESClassify.h"
#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/esparse/H265ESParser.h"
#include "mediaparser/esparse/MPEG4ESParser.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr uint32_t kList = fourcc("LIST");
constexpr uint32_t kHdrl = fourcc("hdrl");
constexpr uint32_t kStrh = fourcc("strh");
constexpr uint32_t kVids = fourcc("vids");
constexpr uint32_t kAuds = fourcc("auds");
constexpr uint32_t kJunk = fourcc("JUNK");
constexpr uint32_t kIndx = fourcc("indx");
constexpr uint32_t kIdx1 = fourcc("idx1");
constexpr uint32_t kIx00 = fourcc("ix00");
constexpr uint32_t kIx01 = fourcc("ix01");

constexpr int32_t kMJPEG = 3;
constexpr int32_t kAAC = 26;
// Sub type of MJPEG video frames: every one stands alone.
constexpr int32_t kMJPEGSubType = 8;
// Chunk header, and the bytes of the next chunk id CheckFrameEnd reads.
constexpr int kChunkHeader = 8;
constexpr int kNextIdBytes = 5;
// Video clock step when the stream header gives no frame rate.
constexpr double kDefaultFrameStep = 40.0;
// Clocks run in 32-bit milliseconds.
constexpr double kClockWrap = 4294967296.0;

const uint8_t kNoBytes[1] = {0};
// Appended at the end of the data: the last chunk needs the bytes behind
// it, and zeros there stand for the end.
const uint8_t kEndBytes[kNextIdBytes] = {0, 0, 0, 0, 0};

bool isDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

int32_t audioEncodeType(uint16_t formatTag)
{
    static const struct {
        uint16_t tag;
        int32_t type;
    } kTable[] = {{1, 16}, {2, 13}, {6, 14}, {7, 22}, {0x14, 25}, {0x55, 33}, {0x40, 11}, {0x44, 8}, {0xFF, 26}, {0x50, 31}};
    for (const auto& e : kTable)
        if (e.tag == formatTag)
            return e.type;
    return 0;
}

int32_t clockStamp(double clock)
{
    return int32_t(uint32_t(uint64_t(clock)));
}

double advanceClock(double clock, double step)
{
    if (!(step > 0) || !std::isfinite(step))
        return clock;
    clock += step;
    return clock >= kClockWrap ? std::fmod(clock, kClockWrap) : clock;
}

} // namespace

CAVIStream::CAVIStream() = default;
CAVIStream::~CAVIStream() = default;

int32_t CAVIStream::GetVideoEncodeType(uint32_t compression)
{
    static const struct {
        char code[5];
        int32_t type;
    } kTable[] = {
        {"XVID", 1},  {"DIVX", 1},  {"FMP4", 1},  {"M4S2", 1},  {"N264", 1},  {"H264", 2},  {"X264", 2},
        {"AVC1", 2},  {"MJPG", 3},  {"JPEG", 3},  {"MJP2", 6},  {"MP43", 39}, {"DIV3", 39}, {"MP42", 38},
        {"WMV1", 40}, {"WMV2", 41}, {"HEV1", 12}, {"HVC1", 12}, {"H265", 12}, {"HEVC", 12},
    };
    char code[4];
    for (int k = 0; k < 4; ++k)
        code[k] = char((compression >> (8 * k)) & 0xFF);
    toUpperAscii(code, 4);
    for (const auto& e : kTable)
        if (std::memcmp(code, e.code, 4) == 0)
            return e.type;
    SP_LOG(2, "Unknow compression name.\n");
    return 0;
}

bool CAVIStream::IsFrameHeader(uint32_t w)
{
    const uint8_t c0 = uint8_t(w >> 24), c1 = uint8_t(w >> 16), c2 = uint8_t(w >> 8), c3 = uint8_t(w);
    if (isDigit(c0) && isDigit(c1)) {
        if (c2 == 'd' && (c3 == 'b' || c3 == 'c')) {
            m_chunkKind = 1;
            m_chunkSubType = c3 == 'b' ? 0 : 1;
            return true;
        }
        if (c2 == 'w' && c3 == 'b') {
            m_chunkKind = 2;
            return true;
        }
    }
    if (w == kIdx1 && !m_odmlIndex)
        m_indexReached = true;
    return false;
}

bool CAVIStream::IsHeaderWord(uint32_t w)
{
    if (w == kJunk || w == kIx00 || w == kIx01)
        return true;
    if (w == kIdx1) {
        if (!m_odmlIndex)
            m_indexReached = true;
        return true;
    }
    const uint8_t c1 = uint8_t(w >> 16), c2 = uint8_t(w >> 8), c3 = uint8_t(w);
    return isDigit(c1) && ((c2 == 'd' && (c3 == 'b' || c3 == 'c')) || (c2 == 'w' && c3 == 'b'));
}

bool CAVIStream::isSkippedChunk(uint32_t id) const
{
    return id == kIx00 || id == kIx01 || id == kJunk || (id == kIdx1 && m_odmlIndex);
}

bool CAVIStream::searchHeader(CLogicData* data, int& walkFrom, int& keepFrom)
{
    const int size = data->size();
    uint32_t w = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        w = w << 8 | data->byteAt(i);
        const int c = i - 3;
        if (c < 0)
            continue;
        if (w == kList) {
            // The header list, found whether a RIFF header precedes it or not.
            if (size - c < 12) {
                keepFrom = c;
                return false;
            }
            const uint8_t* head = data->getPointer(c, 12);
            if (!head || readBE32(head + 8) != kHdrl)
                continue;
            const int64_t total = int64_t(readLE32(head + 4)) + kChunkHeader;
            // A list larger than any header is not waited for.
            if (total > m_maxPendingFrame)
                continue;
            const uint8_t* list = size - c >= total ? data->getPointer(c, int(total)) : nullptr;
            if (!list) {
                keepFrom = c;
                return false;
            }
            parseHeaderList(list, total);
            m_headerSearchDone = true;
            walkFrom = c + int(total);
            return true;
        }
        if (IsFrameHeader(w)) {
            // Movie data without a header in front.
            m_headerSearchDone = true;
            walkFrom = c;
            return true;
        }
    }
    keepFrom = std::max(size - 3, 0);
    return false;
}

void CAVIStream::parseHeaderList(const uint8_t* list, int64_t length)
{
    m_headerParsed = true;
    // "LIST", size, "hdrl", then the main header "avih" with its size.
    if (length < 20)
        return;
    int64_t k = 20 + int64_t(readLE32(list + 16));
    while (k + kChunkHeader <= length) {
        const uint32_t id = readBE32(list + k);
        const int64_t next = k + kChunkHeader + int64_t(readLE32(list + k + 4));
        if (id == kList) {
            if (k + 16 > length || readBE32(list + k + 12) != kStrh)
                break;
            parseStreamList(list, k, std::min(next, length), length);
        } else if (id != kJunk) {
            break;
        }
        k = next;
    }
}

void CAVIStream::parseStreamList(const uint8_t* a, int64_t k, int64_t listEnd, int64_t areaEnd)
{
    // "LIST", size, "strl", "strh", size, the stream header; then "strf",
    // size and the format. Nothing is read beyond the stream list.
    const int64_t strh = k + 20;
    if (strh + 4 > listEnd)
        return;
    const int64_t strhEnd = std::min(strh + int64_t(readLE32(a + k + 16)), listEnd);
    const int64_t strf = strhEnd + kChunkHeader;
    const int64_t strfSize = strf <= listEnd ? std::min(int64_t(readLE32(a + strf - 4)), listEnd - strf) : 0;
    const uint32_t type = readBE32(a + strh);
    if (type == kVids) {
        if (strh + 28 <= strhEnd) {
            const uint32_t scale = readLE32(a + strh + 20);
            const uint32_t rate = readLE32(a + strh + 24);
            const uint32_t fps = scale ? rate / scale : 0;
            m_frameRate = int32_t(std::min<uint32_t>(fps, INT32_MAX));
        }
        m_video = VideoFormat();
        if (strfSize >= 20) {
            m_video.width = int32_t(readLE32(a + strf + 4));
            m_video.height = int32_t(readLE32(a + strf + 8));
            m_video.compression = readLE32(a + strf + 16);
        }
        m_videoEncodeType = GetVideoEncodeType(m_video.compression);
    } else if (type == kAuds) {
        // WAVEFORMATEX; an older 16-byte PCMWAVEFORMAT reads cbSize as 0.
        uint8_t f[18] = {};
        if (strfSize > 0)
            std::memcpy(f, a + strf, size_t(std::min<int64_t>(strfSize, sizeof f)));
        m_audio.formatTag = readLE16(f);
        m_audio.channels = readLE16(f + 2);
        m_audio.samplesPerSec = readLE32(f + 4);
        m_audio.avgBytesPerSec = readLE32(f + 8);
        m_audio.bitsPerSample = readLE16(f + 14);
        m_audioEncodeType = audioEncodeType(m_audio.formatTag);
        const int64_t extra = std::min<int64_t>(readLE16(f + 16), std::max<int64_t>(strfSize - 18, 0));
        m_codecData.assign(a + strf + 18, a + strf + 18 + extra);
    } else {
        return;
    }
    for (int64_t j = k + 12; j + 4 <= areaEnd; ++j) {
        if (readBE32(a + j) == kIndx) {
            m_odmlIndex = true;
            break;
        }
    }
}

int CAVIStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    if (data->clearCount() != m_clears) {
        m_skip = 0;
        m_searched = 0;
        m_clears = data->clearCount();
    }
    const int size = data->size();
    int from = 0;
    if (!m_headerSearchDone) {
        int keepFrom = 0;
        if (!searchHeader(data, from, keepFrom))
            return data->consume(keepFrom);
    } else if (m_skip > 0) {
        const int64_t n = std::min<int64_t>(m_skip, size);
        m_skip -= n;
        from = int(n);
    }
    if (m_indexReached) {
        data->consume(size);
        return kSPOk;
    }
    m_frameCallBack = sink;
    BeginParse();
    m_copies.clear();
    uint32_t word = 0xFFFFFFFFu;
    int scanStart = from;
    int keepFrom = -1;
    for (int i = from; i < size; ++i) {
        if (m_indexReached) {
            keepFrom = size;
            break;
        }
        word = word << 8 | data->byteAt(i);
        const int s = i - 3;
        if (s < scanStart)
            continue;
        if (isSkippedChunk(word)) {
            const uint8_t* q = data->getPointer(s + 4, 4);
            if (!q) {
                keepFrom = s;
                break;
            }
            const uint32_t chunkSize = readLE32(q);
            if (chunkSize > uint32_t(m_maxPendingFrame))
                continue;
            const int64_t next = int64_t(s) + kChunkHeader + chunkSize;
            if (next > size) {
                // The rest of the chunk is dropped as it arrives.
                m_skip = next - size;
                keepFrom = size;
                break;
            }
            i = int(next) - 1;
            scanStart = int(next);
            word = 0xFFFFFFFFu;
            continue;
        }
        if (!IsFrameHeader(word))
            continue;
        if (size - s < kChunkHeader) {
            keepFrom = s;
            break;
        }
        SP_FRAME_INFO info{};
        SP_FRAME_INFO_EX ex{};
        bool complete = BuildFrame(data, s, &info, &ex);
        int64_t length = m_chunkLength;
        if (complete && info.valid == 0)
            CheckFrameEnd(data, s, &info, &ex);
        if (complete && info.valid == 2) {
            complete = findChunkEnd(data, s, &info);
            if (complete) {
                uint8_t* p = data->getPointer(s, info.framedatalen);
                info.frameptr = info.bodyptr = p;
                info.framebodylen = info.framedatalen;
                length = info.framedatalen;
            }
        }
        if (!complete) {
            if (m_indexReached) {
                m_searched = 0;
                keepFrom = size;
                break;
            }
            // A chunk whose end never comes is given up.
            if (size - s > m_maxPendingFrame) {
                m_searched = 0;
                continue;
            }
            keepFrom = s;
            break;
        }
        if (length < 4 || s + length > size)
            continue;
        // The body follows the chunk header, also where an AAC frame went
        // out as a copy with its ADTS header.
        data->markFrame(s + (info.valid == 2 ? 0 : kChunkHeader), s);
        DeliverFrame(&info, nullptr);
        i = s + int(length) - 1;
        scanStart = i + 1;
        word = 0xFFFFFFFFu;
    }
    if (keepFrom < 0)
        keepFrom = std::max(size - 3, scanStart);
    EndParse();
    return data->consume(std::min(keepFrom, size));
}

bool CAVIStream::findChunkEnd(CLogicData* data, int pos, SP_FRAME_INFO* info)
{
    // A chunk that waited for its end at the window start was searched as
    // far as the last window went: the search goes on from there, so a long
    // wait never searches the same bytes again.
    int from = pos + 4;
    if (pos == 0 && m_searched > from + 3)
        from = int(m_searched) - 3;
    const int size = data->size();
    uint32_t w = 0xFFFFFFFFu;
    for (int j = from; j < size; ++j) {
        w = w << 8 | data->byteAt(j);
        if (j - 3 < from)
            continue;
        if (IsHeaderWord(w)) {
            m_searched = 0;
            SetFrameLength(pos, w, j, info);
            return true;
        }
    }
    m_searched = size - pos;
    return false;
}

int CAVIStream::FlushData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    if (data->setInput(kEndBytes, int(sizeof kEndBytes)) == kSPOk)
        ParseData(data, sink);
    if (data->setInput(kNoBytes, 0) == kSPOk)
        data->consume(data->size());
    m_skip = 0;
    m_searched = 0;
    return kSPOk;
}

bool CAVIStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    m_chunkLength = 0;
    if (m_indexReached)
        return false;
    const uint8_t* head = data->getPointer(pos, kChunkHeader);
    if (!head)
        return false;
    const uint32_t size = readLE32(head + 4);
    info->deinterlace = 2;
    info->streamtype = 14;
    info->frametype = m_chunkKind;
    info->framesubtype = m_chunkKind == 2 ? 0 : m_chunkSubType;
    // A size no chunk has: the frame is cut at the next chunk id instead.
    if (size > uint32_t(m_maxPendingFrame)) {
        info->valid = 2;
        return true;
    }
    if (int64_t(data->size()) - pos < int64_t(size) + kChunkHeader + kNextIdBytes)
        return false;
    m_chunkLength = int64_t(size) + kChunkHeader;
    uint8_t* frame = data->getPointer(pos, int(size) + kChunkHeader);
    info->frameptr = frame;
    info->bodyptr = frame ? frame + kChunkHeader : nullptr;
    info->framedatalen = int(size) + kChunkHeader;
    info->framebodylen = int(size);
    if (!frame || size == 0) {
        info->valid = 2;
        return true;
    }
    if (m_chunkKind == 1)
        buildVideo(frame + kChunkHeader, int(size), info);
    else
        buildAudio(frame + kChunkHeader, int(size), info);
    return true;
}

void CAVIStream::CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    // The next id, directly behind the chunk or behind its padding byte.
    const uint8_t* next = data->getPointer(int(pos + m_chunkLength), kNextIdBytes);
    if (!next)
        return;
    const uint32_t at = readBE32(next);
    const uint32_t padded = readBE32(next + 1);
    if ((at != 0 || padded != 0) && !IsHeaderWord(at) && !IsHeaderWord(padded))
        info->valid = 2;
}

void CAVIStream::chooseParser(const uint8_t* body, int size)
{
    int32_t type = m_videoEncodeType;
    if (type == 0) {
        // No usable code in the header: the chunk's start codes tell.
        switch (classifyElementaryStream(body, size)) {
        case kESMPEG4: type = 1; break;
        case kESH264: type = 2; break;
        case kESH265: type = 12; break;
        default: return;
        }
        m_videoEncodeType = type;
    }
    if (type == 1)
        m_parser.reset(new (std::nothrow) CMPEG4ESParser());
    else if (type == 2)
        m_parser.reset(new (std::nothrow) CH264ESParser());
    else if (type == 12)
        m_parser.reset(new (std::nothrow) CH265ESParser());
}

void CAVIStream::buildVideo(uint8_t* body, int size, SP_FRAME_INFO* info)
{
    if (!m_parser && m_videoEncodeType != kMJPEG)
        chooseParser(body, size);
    info->encodetype = m_videoEncodeType;
    if (m_parser) {
        info->framesubtype = m_parser->GetFrameType(body, size);
        m_parser->ParseFrame(body, size, *info);
        if (info->framesubtype == 0 && (info->width == 0 || info->height == 0)) {
            info->width = m_video.width;
            info->height = m_video.height;
        }
    } else {
        info->framesubtype = m_videoEncodeType == kMJPEG ? kMJPEGSubType : 0;
        info->width = m_video.width;
        info->height = m_video.height;
    }
    info->rate = m_frameRate;
    info->timestamp = clockStamp(m_videoClock);
    m_videoClock = advanceClock(m_videoClock, m_frameRate > 0 ? 1000.0 / m_frameRate : kDefaultFrameStep);
    info->frameseq = nextCounterValue();
    if (info->framesubtype == 0 || info->framesubtype == kMJPEGSubType)
        rememberKeyFrame(*info);
    else
        takeKeyFrameFields(info);
}

void CAVIStream::buildAudio(uint8_t* body, int size, SP_FRAME_INFO* info)
{
    info->encodetype = m_audioEncodeType;
    if (m_audioEncodeType == kAAC) {
        uint8_t* out = m_codecData.size() >= 2 ? m_copies.pushBlock(size + 7) : nullptr;
        if (out) {
            // Only the body moves to the copy: the frame stays the chunk as
            // stored (header and all), which is what a file reader reads
            // back at the frame's offset.
            buildADTSHeader(m_codecData.data(), int(m_codecData.size()), size, out);
            std::memcpy(out + 7, body, size_t(size));
            info->bodyptr = out;
            info->framebodylen = size + 7;
        } else if (m_codecData.size() < 2) {
            SP_LOG(2, "No Codec Data for aac!\n");
        }
    }
    if (info->encodetype != 0) {
        info->samplespersec = int32_t(std::min<uint32_t>(m_audio.samplesPerSec, INT32_MAX));
        info->channels = m_audio.channels;
        info->bitspersec = m_audio.avgBytesPerSec * 8u;
        uint32_t bits = info->bitspersec && m_audio.samplesPerSec ? info->bitspersec / m_audio.samplesPerSec : 0;
        if (bits == 0)
            bits = m_audio.bitsPerSample;
        if (bits >= 64)
            bits = 16;
        info->bitspersample = int32_t(bits);
    } else {
        info->encodetype = 16;
        info->samplespersec = 8000;
        info->channels = 1;
        info->bitspersample = 16;
    }
    info->timestamp = clockStamp(m_audioClock);
    m_audioClock = advanceClock(m_audioClock, audioFrameDuration(*info));
    info->frameseq = nextCounterValue2();
}

} // namespace StreamParser
} // namespace Zolva
