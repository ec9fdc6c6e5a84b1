#include "mediaparser/streamanalzyer/company/SsavStream.h"

#include <new>

#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/company/HikPrivateStream.h"
#include "mediaparser/streamanalzyer/company/HikPsStream.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr uint32_t kMarker = 0x53534156; // "SSAV"
constexpr int kMediaHeaderSize = 40;

} // namespace

CSsavStream::CSsavStream() = default;

CSsavStream::~CSsavStream() { delete m_inner; }

int CSsavStream::announcedType(const uint8_t* payload, int length)
{
    if (!payload || length < kMediaHeaderSize || readBE32(payload) != 0x494D4B48) // "IMKH"
        return 0;
    switch (readLE16(payload + 8)) {
    case 1:
        return 144;
    case 2:
        return 145;
    default:
        return 0;
    }
}

bool CSsavStream::IsFrameHeader(uint32_t window)
{
    if (window != kMarker)
        return false;
    m_lastHeader = window;
    return true;
}

bool CSsavStream::IsHeaderWord(uint32_t window) { return window == kMarker; }

bool CSsavStream::BuildFrame(CLogicData* d, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (m_lastHeader != kMarker)
        return false;
    const uint8_t* head = d->getPointer(pos, kHeaderSize);
    if (!head)
        return false;
    // Taken in 64 bits: a length near 2^32 must neither wrap nor pass for
    // a short packet.
    const int64_t n = readLE32(head + 21);
    if (n > int64_t(m_maxPendingFrame) - kHeaderSize) {
        // Not a packet this reader can hold: a length of 4 moves the scan
        // on behind the marker without delivering anything.
        info->framedatalen = 4;
        info->valid = 1;
        info->frametype = -1;
        return true;
    }
    const int total = int(n) + kHeaderSize;
    uint8_t* packet = d->getPointer(pos, total);
    if (!packet)
        return false;
    const int kind = packet[4];
    info->streamtype = 149;
    info->valid = 1;
    // The template resumes behind the whole packet, so no marker inside the
    // payload starts a false packet.
    info->frameptr = packet;
    info->framedatalen = total;
    info->bodyptr = packet + kHeaderSize;
    info->framebodylen = int(n);
    if (kind == 1)
        m_innerType = announcedType(packet + kHeaderSize, int(n));
    if (kind != 0)
        m_started = true;
    if (m_innerType != 0)
        info->streamtype = m_innerType;
    return true;
}

IStreamAnalzyer* CSsavStream::innerReader()
{
    if (m_inner && m_readerType == m_innerType)
        return m_inner;
    // A changed announcement replaces the reader: the old one would read
    // the new payloads in the wrong format. What it still holds ends here.
    retireInner();
    return makeInner();
}

void CSsavStream::retireInner()
{
    if (m_inner && m_innerDataReady && m_frameCallBack) {
        m_outer = m_frameCallBack;
        m_inner->FlushData(&m_innerData, this);
    }
    delete m_inner;
    m_inner = nullptr;
    m_readerType = 0;
    if (m_innerDataReady)
        m_innerData.clear();
}

IStreamAnalzyer* CSsavStream::makeInner()
{
    if (m_innerType == 145)
        m_inner = new (std::nothrow) CHikPsStream();
    else if (m_innerType == 144)
        m_inner = new (std::nothrow) CHikPrivateStream();
    if (m_inner)
        m_readerType = m_innerType;
    return m_inner;
}

void CSsavStream::DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (info->frametype == -1 || !m_started)
        return;
    // The sink sees the payload only.
    info->frameptr = info->bodyptr;
    info->framedatalen = info->framebodylen;
    if (m_innerType == 0) {
        if (m_inner)
            retireInner();
        if (m_frameCallBack)
            m_frameCallBack->OnFrame(info, nullptr);
        return;
    }
    IStreamAnalzyer* inner = innerReader();
    if (!inner)
        return;
    if (!m_innerDataReady) {
        if (m_innerData.init() != kSPOk)
            return;
        m_innerDataReady = true;
    }
    if (info->framebodylen <= 0 || !info->bodyptr)
        return;
    if (m_innerData.setInput(info->bodyptr, info->framebodylen) != kSPOk)
        return;
    m_outer = m_frameCallBack;
    inner->ParseData(&m_innerData, this);
}

int CSsavStream::ParseData(CLogicData* d, IFrameCallBack* sink)
{
    if (!d || !sink)
        return kSPBadParam;
    return CStreamParseBase::ParseData(d, sink);
}

int CSsavStream::FlushData(CLogicData* d, IFrameCallBack* sink)
{
    if (!d || !sink || !m_inner || !m_innerDataReady || m_readerType != m_innerType)
        return kSPOk;
    // The inner reader's last frame ends with the data.
    m_copies.clear();
    m_outer = sink;
    return m_inner->FlushData(&m_innerData, this);
}

int CSsavStream::OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (!info || !info->frameptr || info->framedatalen <= 0 || !m_outer)
        return kSPOk;
    const int64_t bodyOffset = info->bodyptr ? info->bodyptr - info->frameptr : -1;
    uint8_t* copy = m_copies.pushCopy(info->frameptr, info->framedatalen);
    if (!copy)
        return kSPOk;
    SP_FRAME_INFO out = *info;
    out.frameptr = copy;
    out.bodyptr = bodyOffset >= 0 && bodyOffset <= info->framedatalen ? copy + bodyOffset : nullptr;
    if (!out.bodyptr)
        out.framebodylen = 0;
    else if (int64_t(out.framebodylen) > info->framedatalen - bodyOffset)
        out.framebodylen = int(info->framedatalen - bodyOffset);
    return m_outer->OnFrame(&out, nullptr);
}

} // namespace StreamParser
} // namespace Zolva
