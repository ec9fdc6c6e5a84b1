#include "mediaparser/fileanalzyer/StarFile.h"

#include <new>

#include "mediaparser/streamanalzyer/company/HikPrivateStream.h"
#include "mediaparser/streamanalzyer/company/HikPsStream.h"
#include "mediaparser/streamanalzyer/company/LiyuanStream.h"
#include "mediaparser/streamanalzyer/company/StarStream.h"
#include "mediaparser/streamanalzyer/psstream/PSStream.h"
#include "mediaparser/streamanalzyer/zvavstream/ZVAVStream.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int32_t kHikPrivate = 144;
constexpr int32_t kHikPs = 145;
constexpr int32_t kLiyuan = 147;
constexpr int32_t kZVAV = 8;

} // namespace

CStarFile::CStarFile() : CFileParseBase(new (std::nothrow) CStarStream()) {}

CStarFile::~CStarFile() = default;

int CStarFile::OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    if (!info)
        return kSPBadParam;
    FrameIndexEntry entry{};
    const int r = indexFrame(info, ex, &entry);
    if (info->streamtype == kHikPs && !m_hikPs) {
        m_hikPs.reset(new (std::nothrow) CHikPsStream());
        if (m_hikPs)
            m_hikPs->demuxFrameForIndex(&entry, info, this);
    }
    return r;
}

int CStarFile::onIndex(FrameIndexEntry*, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX*)
{
    if (!frame)
        return 0;
    CSPAutoMutexLock guard(frameLock());
    // Only the saved record takes them; the next read saves its own.
    m_saved.bodyptr = frame->bodyptr;
    m_saved.framebodylen = frame->framebodylen;
    m_saved.deinterlace = frame->deinterlace;
    return 0;
}

bool CStarFile::frameWithPayload(SP_FRAME_INFO* frame, int streamType)
{
    m_payload.reset();
    if (m_payload.append(frame->frameptr, frame->framedatalen, false) != kSPOk)
        return false;
    if (streamType == kHikPs)
        extractPSPayloads(frame->frameptr, frame->framedatalen, m_payload);
    else
        gatherLiyuanNals(frame->frameptr, frame->framedatalen, &m_payload);
    frame->frameptr = m_payload.data();
    frame->bodyptr = m_payload.data() + frame->framedatalen;
    frame->framebodylen = m_payload.size() - frame->framedatalen;
    return true;
}

int CStarFile::readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex)
{
    CSPAutoMutexLock guard(frameLock());
    const int r = loadFrame(entry, frame, ex);
    if (r != kSPOk)
        return r;
    m_saved = *frame;
    if (frame->frametype == 1) {
        uint8_t scratch[80] = {};
        switch (frame->streamtype) {
        case kHikPs:
            if (!frameWithPayload(frame, kHikPs))
                return kSPNoMemory;
            break;
        case kLiyuan:
            if (!frameWithPayload(frame, kLiyuan))
                return kSPNoMemory;
            frame->encodetype = 4;
            break;
        case kHikPrivate:
            if (!m_hikPrivate)
                m_hikPrivate.reset(new (std::nothrow) CHikPrivateStream());
            if (m_hikPrivate)
                m_hikPrivate->parseBlock(scratch, frame);
            break;
        case kZVAV:
            if (!m_zvav)
                m_zvav.reset(new (std::nothrow) CZVAVStream());
            if (m_zvav && m_zvav->parseFrameRecord(1, frame) == kSPOk) {
                uint8_t* body = frame->bodyptr;
                const int32_t length = frame->framebodylen;
                *frame = m_saved;
                frame->bodyptr = body;
                frame->framebodylen = length;
            } else {
                *frame = m_saved;
            }
            break;
        default:
            break;
        }
    }
    // Nothing is handed out beyond the bytes read.
    if (!frame->bodyptr) {
        dropCopies();
        frame->frameptr = nullptr;
        return kSPBadParam;
    }
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
