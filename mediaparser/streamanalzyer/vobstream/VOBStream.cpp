#include "mediaparser/streamanalzyer/vobstream/VOBStream.h"

#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/mpeg-2/PESHelpers.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr uint32_t kPackHeader = 0x1BA;
constexpr uint32_t kSystemHeader = 0x1BB;
constexpr uint32_t kPrivate1 = 0x1BD;
constexpr uint32_t kPadding = 0x1BE;
constexpr uint32_t kAudio = 0x1C0;
constexpr uint32_t kVideo = 0x1E0;
// The pack header as DVD-Video writes it; PES packets follow.
constexpr int kPackHeaderLength = 14;
// A pack is looked at once this many bytes lie behind its start.
constexpr int kMinPack = 100;
// Packs are 2048 bytes; the end of a longer one is only looked for to skip
// it, and a pack that runs on past this is given up by the scan.
constexpr int kMaxPendingPack = 256 * 1024;

bool isPacketCode(uint32_t w)
{
    return w == kSystemHeader || w == kPrivate1 || w == kPadding || w == kAudio || w == kVideo;
}

const uint8_t kPackCode[4] = {0, 0, 1, 0xBA};

} // namespace

CVOBStream::CVOBStream()
{
    m_maxPendingFrame = kMaxPendingPack;
    m_innerWindow.init();
}

CVOBStream::~CVOBStream() = default;

bool CVOBStream::IsFrameHeader(uint32_t window)
{
    if (window != kPackHeader)
        return false;
    m_lastHeader = window;
    return true;
}

int CVOBStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (data && data->clearCount() != m_clears) {
        // The window was cleared: what the inner reader collected and the
        // search state belong to bytes that are gone.
        m_clears = data->clearCount();
        m_innerWindow.clear();
        m_resumePack = -1;
    }
    return CStreamParseBase::ParseData(data, sink);
}

void CVOBStream::BeginParse()
{
    m_copies.clear();
}

int CVOBStream::findPackEnd(CLogicData* data, int pos)
{
    const int size = data->size();
    const int64_t packOffset = data->baseOffset() + pos;
    int b = pos + kPackHeaderLength;
    if (m_resumePack == packOffset && m_resume > kPackHeaderLength)
        b = pos + m_resume;
    // Where the word was last started afresh: a resumed search never goes
    // back behind it.
    int fresh = b;
    uint32_t word = 0xFFFFFFFFu;
    m_resumePack = packOffset;
    while (b < size) {
        word = word << 8 | data->byteAt(b);
        if (word == kPackHeader)
            return b - 3 - pos;
        if (isPacketCode(word)) {
            if (b + 2 >= size) {
                // The length bytes are still to come: read the code again.
                m_resume = b - 3 - pos;
                return -1;
            }
            b += 3 + (data->byteAt(b + 1) << 8 | data->byteAt(b + 2));
            word = 0xFFFFFFFFu;
            fresh = b;
            if (b > size) {
                m_resume = b - pos;
                return -1;
            }
            continue;
        }
        ++b;
    }
    // A start code may straddle this input and the next: the last three
    // bytes are read again.
    const int again = size - 3 > fresh ? size - 3 : fresh;
    m_resume = again - pos;
    return -1;
}

bool CVOBStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (data->size() - pos < kMinPack)
        return false;
    const int length = findPackEnd(data, pos);
    if (length < 0)
        return false;
    m_resumePack = -1;
    info->framedatalen = length;
    if (length != kPackSize) {
        // Not DVD-Video: the walk goes on at the next pack header.
        SP_LOG(3, "pack of %d bytes skipped\n", length);
        return true;
    }
    uint8_t* pack = data->getPointer(pos, length);
    if (!pack)
        return false;
    info->streamtype = 28;
    info->frameptr = pack;
    info->bodyptr = pack;
    parsePack(pack, info);
    return true;
}

void CVOBStream::parsePack(uint8_t* pack, SP_FRAME_INFO* info)
{
    uint32_t word = 0xFFFFFFFFu;
    int i = kPackHeaderLength;
    while (i < kPackSize) {
        word = word << 8 | pack[i];
        if (word == kSystemHeader || word == kPadding) {
            if (i + 2 >= kPackSize)
                break;
            i += 3 + (pack[i + 1] << 8 | pack[i + 2]);
            word = 0xFFFFFFFFu;
            continue;
        }
        if (word != kPrivate1 && word != kAudio && word != kVideo) {
            ++i;
            continue;
        }
        uint8_t* pes = pack + i - 3;
        const int available = kPackSize - (i - 3);
        PESRange payload;
        const int total = getPESPayload(pes, available, payload);
        if (payload.length == 0)
            break;
        info->bodyptr = const_cast<uint8_t*>(payload.data);
        info->framebodylen = payload.length;
        if (word == kVideo) {
            info->frametype = 1;
            info->encodetype = 9;
            getPTSFrameRate(pes, available, m_lastVideoPts);
        } else if (word == kAudio) {
            info->frametype = 2;
            info->encodetype = 31;
            info->channels = 1;
            info->samplespersec = 16000;
            info->bitspersample = 16;
            uint32_t pts = 0;
            getPTSFrameRate(pes, available, pts);
            info->timestamp = int32_t(pts) / 90;
            info->frameseq = m_audioCounter++;
        } else {
            // Private data is located but goes nowhere.
            info->frametype = 0;
        }
        i = i - 3 + total;
        word = 0xFFFFFFFFu;
    }
}

void CVOBStream::DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (info)
        OnFrame(info, nullptr);
}

int CVOBStream::OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (!info)
        return kSPBadParam;
    if (info->streamtype == 28) {
        if (info->frametype == 2) {
            if (m_frameCallBack)
                m_frameCallBack->OnFrame(info, nullptr);
        } else if (info->frametype == 1 && info->bodyptr && info->framebodylen > 0) {
            if (m_innerWindow.setInput(info->bodyptr, info->framebodylen) == kSPOk)
                m_inner.ParseData(&m_innerWindow, this);
        }
    } else if (info->streamtype == 25) {
        uint8_t* copy = m_copies.pushCopy(info->frameptr, info->framedatalen);
        if (!copy)
            return kSPOk;
        info->frameptr = copy;
        info->bodyptr = copy;
        info->streamtype = 28;
        info->deinterlace = 2;
        info->timestamp = int32_t(m_lastVideoPts) / 90;
        if (m_frameCallBack)
            m_frameCallBack->OnFrame(info, nullptr);
    }
    return kSPOk;
}

int CVOBStream::FlushData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    // A pack header behind the data ends the last pack.
    if (data->setInput(kPackCode, 4) == kSPOk)
        ParseData(data, sink);
    m_frameCallBack = sink;
    // The last picture ends with the data; it goes out like the others.
    m_inner.FlushData(&m_innerWindow, this);
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
