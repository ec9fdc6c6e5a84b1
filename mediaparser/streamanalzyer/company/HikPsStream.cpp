#include "mediaparser/streamanalzyer/company/HikPsStream.h"

#include "mediaparser/fileanalzyer/IFileAnalzyer.h"
#include "mediaparser/streamanalzyer/LogicData.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr uint32_t kMediaHeader = 0x494D4B48; // "IMKH"
constexpr uint32_t kPackHeader = 0x000001BA;

} // namespace

CHikPsStream::CHikPsStream()
{
    m_demux.setOwner(this);
}

CHikPsStream::~CHikPsStream() = default;

int CHikPsStream::ParseData(CLogicData* d, IFrameCallBack* sink)
{
    if (!d || !sink)
        return kSPBadParam;
    m_copies.clear();
    if (d->clearCount() != m_clears) {
        // A reset: the next stream is read as a new reader reads it, from
        // its own media header on.
        m_clears = d->clearCount();
        m_started = false;
    }
    // Before the media header goes to the program-stream reader, which
    // forgets what it had of the stream before.
    m_ps.followWindow(*d);
    if (!m_started) {
        const int size = d->size();
        uint32_t window = 0xFFFFFFFFu;
        for (int i = 0; i < size && !m_started; ++i) {
            window = (window << 8) | d->byteAt(i);
            if (window == kMediaHeader) {
                const uint8_t* h = d->getPointer(i - 3, CPSStream::kHikMediaInfoSize);
                if (!h)
                    return d->consume(i - 3); // the header waits for its 40 bytes
                m_ps.setHIKMediaInfo(h);
                m_demux.setMediaInfo(h);
                m_started = true;
            } else if (window == kPackHeader) {
                m_started = true;
            }
        }
        // A marker may straddle two inputs: the last three bytes wait.
        if (!m_started)
            return d->consume(size > 3 ? size - 3 : 0);
    }
    m_sink = sink;
    m_ps.ParseData(d, sink);
    return kSPOk;
}

int CHikPsStream::FlushData(CLogicData* d, IFrameCallBack* sink)
{
    if (!m_started || !d || !sink)
        return kSPOk;
    return m_ps.FlushData(d, sink);
}

int CHikPsStream::feedDemux(const SP_FRAME_INFO* info)
{
    if (!m_demuxReady) {
        if (m_demux.allocateBuffers() != 0)
            return kSPNoMemory;
        m_demuxReady = true;
    }
    if (info->framedatalen > 0)
        m_demux.inputData(1, info->frameptr, info->framedatalen);
    return kSPOk;
}

int CHikPsStream::demuxFrame(SP_FRAME_INFO* info, IFrameCallBack* sink)
{
    if (!info || !info->frameptr)
        return kSPBadParam;
    m_copies.clear();
    m_sink = sink;
    m_savedFrame = *info;
    feedDemux(info);
    return kSPOk;
}

int CHikPsStream::demuxFrameForIndex(FrameIndexEntry* entry, SP_FRAME_INFO* info, IIndexCallBack* sink)
{
    if (!entry || !info || !info->frameptr)
        return kSPBadParam;
    m_copies.clear();
    m_indexSink = sink;
    m_savedEntry = *entry;
    m_savedFrame = *info;
    feedDemux(info);
    return kSPOk;
}

int CHikPsStream::onDemuxedFrame(SP_FRAME_INFO* info)
{
    if (!info)
        return 0;
    uint8_t* copy = nullptr;
    if (info->frameptr && info->framedatalen > 0)
        copy = m_copies.pushCopy(info->frameptr, info->framedatalen);
    if (info->frametype == 2)
        info->frameseq = m_audioCounter++;
    else if (info->frametype == 1)
        info->frameseq = m_videoCounter++;
    if (copy) {
        info->frameptr = copy;
        info->bodyptr = copy;
    }
    if (m_sink)
        m_sink->OnFrame(info, nullptr);
    if (m_indexSink) {
        info->frameptr = m_savedFrame.frameptr;
        info->framedatalen = m_savedFrame.framedatalen;
        FrameIndexEntry entry = m_savedEntry;
        m_indexSink->onIndex(&entry, info, nullptr);
    }
    return 0;
}

} // namespace StreamParser
} // namespace Zolva
