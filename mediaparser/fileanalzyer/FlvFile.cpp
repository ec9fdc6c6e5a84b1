#include "mediaparser/fileanalzyer/FlvFile.h"

#include <algorithm>
#include <new>

#include "mediaparser/esparse/AudioFrameHelpers.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/flvstream/FlvAvc.h"
#include "mediaparser/streamanalzyer/flvstream/FlvStream.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int kTagHeader = 11;
// Tag header, video header byte, packet type and composition time.
constexpr int kAvcUnitsAt = 16;
constexpr int kAacPayloadAt = 13;
// The index's length plus this much covers the tag of every frame kind.
constexpr int kReadSlack = 50;

} // namespace

CFLVFile::CFLVFile() : CFileParseBase(new (std::nothrow) CFlvStream())
{
    m_flv = static_cast<CFlvStream*>(streamReader());
}

int CFLVFile::OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    if (m_flv) {
        CSPAutoMutexLock guard(m_lock);
        const SPGrowBuffer& sps = m_flv->storedSPS();
        const SPGrowBuffer& pps = m_flv->storedPPS();
        m_sps.assign(sps.data(), sps.data() + sps.size());
        m_pps.assign(pps.data(), pps.data() + pps.size());
        const uint16_t config = m_flv->aacConfig();
        m_aacConfig[0] = uint8_t(config >> 8);
        m_aacConfig[1] = uint8_t(config);
    }
    return CFileParseBase::OnFrame(info, ex);
}

void CFLVFile::rebuildAvc(const uint8_t* units, int length, bool key)
{
    const FlvAvcUnits scan = scanFlvAvcUnits(units, length);
    const bool addSets = key && !scan.ownParameterSets;
    const size_t sets = addSets ? m_sps.size() + m_pps.size() : 0;
    m_out.resize(size_t(scan.startCodeBytes) + sets);
    if (m_out.empty())
        return;
    writeFlvAvcFrame(units, scan, addSets ? m_sps.data() : nullptr, addSets ? int(m_sps.size()) : 0,
                     addSets ? m_pps.data() : nullptr, addSets ? int(m_pps.size()) : 0, m_out.data());
}

int CFLVFile::readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex)
{
    CSPAutoMutexLock guard(m_lock);
    m_out.clear();
    if (!entry || !frame)
        return kSPBadParam;
    const int r = indexList().getIndex(entry->indexNumber, entry, frame, ex);
    if (r != kSPOk)
        return r;
    if (!m_flv)
        return kSPNoMemory;
    int64_t want = int64_t(std::max(frame->framedatalen, 0)) + kReadSlack;
    int64_t got = 0;
    // Mostly one read; a tag larger than its indexed frame said (one whose
    // units did not all fit it) is read again whole.
    for (int pass = 0; pass < 2; ++pass) {
        if (want > CStreamParseBase::kMaxPendingFrame)
            return kSPNoMemory;
        try {
            m_read.assign(size_t(want), 0);
        } catch (const std::bad_alloc&) {
            return kSPNoMemory;
        }
        got = readFileAt(entry->frameOffset, m_read.data(), want);
        if (got < kTagHeader + 1)
            return kSPReadFailed;
        const int64_t tagEnd = int64_t(readBE24(m_read.data() + 1)) + kTagHeader;
        if (tagEnd <= got || got < want)
            break;
        want = tagEnd;
    }
    // The tag ends where its size says, or where the bytes read end.
    const int end = int(std::min<int64_t>(int64_t(readBE24(m_read.data() + 1)) + kTagHeader, got));
    const uint8_t* tag = m_read.data();
    uint8_t* out = nullptr;
    int length = 0;
    if (frame->frametype == 1 && frame->encodetype == 4 && frame->framesubtype >= 0 && frame->framesubtype <= 2) {
        if (end > kAvcUnitsAt)
            rebuildAvc(tag + kAvcUnitsAt, end - kAvcUnitsAt, frame->framesubtype == 0);
        out = m_out.data();
        length = int(m_out.size());
    } else if (frame->frametype == 2 && frame->encodetype == 26 && end > 12 && tag[12] == 1) {
        const int payload = std::max(end - kAacPayloadAt, 0);
        m_out.resize(size_t(payload) + 7);
        buildADTSHeader(m_aacConfig, 2, payload, m_out.data());
        std::copy(tag + kAacPayloadAt, tag + kAacPayloadAt + payload, m_out.begin() + 7);
        out = m_out.data();
        length = int(m_out.size());
    } else {
        // As the tag holds it: video behind its header byte, audio from it.
        const int at = frame->frametype == 1 ? kTagHeader + 1 : kTagHeader;
        out = m_read.data() + at;
        length = std::max(0, std::min(frame->framedatalen, int(got) - at));
    }
    frame->frameptr = frame->bodyptr = length > 0 ? out : nullptr;
    frame->framedatalen = frame->framebodylen = length;
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
