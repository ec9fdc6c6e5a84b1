#include "mediaparser/fileanalzyer/asf/AsfFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mediaparser/esparse/AudioFrameHelpers.h"
#include "mediaparser/esparse/ESParser.h"
#include "mediaparser/fileanalzyer/PosFileReader.h"
#include "mediaparser/fileanalzyer/VideoFrameHelpers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"
#include "mediaparser/streamanalzyer/company/HikPrivateStream.h"
#include "mediaparser/streamanalzyer/company/HikPsStream.h"
#include "mediaparser/streamanalzyer/company/LiyuanStream.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int32_t kStreamTypeAsf = 9;
constexpr int32_t kEncodeAac = 26;
constexpr int32_t kEncodeHik = 130;
constexpr int32_t kEncodeN264 = 131;
constexpr int32_t kKindHikPs = 145;
constexpr int32_t kKindHikPrivate = 144;
constexpr int32_t kKindN264 = 147;
constexpr int32_t kKindOther = 9;
// More payloads than this in one media object are damage.
constexpr size_t kMaxPayloadsPerFrame = 1 << 16;

bool startsWith(const std::vector<uint8_t>& b, std::initializer_list<uint8_t> prefix)
{
    return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin());
}

bool startCodeForm(const uint8_t* p, int n)
{
    return p && ((n >= 3 && p[0] == 0 && p[1] == 0 && p[2] == 1) ||
                 (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1));
}

bool holdsSps(const std::vector<uint8_t>& b)
{
    for (size_t i = 0; i + 3 < b.size(); ++i) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && (b[i + 3] & 0x1F) == 7)
            return true;
    }
    return false;
}

SP_FRAME_INFO withoutPointers(const SP_FRAME_INFO& f)
{
    SP_FRAME_INFO stored = f;
    stored.frameptr = nullptr;
    stored.bodyptr = nullptr;
    stored.codecdata = nullptr;
    return stored;
}

} // namespace

void CASFVideoFrameFixer::FixFrame(std::vector<uint8_t>& bytes, const SP_FRAME_INFO& f)
{
    const bool key = f.frametype == 1 && f.framesubtype == 0;
    const uint8_t* codec = m_header.videoCodecData();
    const int codecLength = m_header.videoCodecDataLength();
    if (f.encodetype == kEncodeMPEG4) {
        if (key && codec && !startsWith(bytes, {0, 0, 1, 0xB0}) && !startsWith(bytes, {0, 0, 1, 0x00}))
            bytes.insert(bytes.begin(), codec, codec + codecLength);
        return;
    }
    // The parameter sets that a muxer kept only in the stream header go in
    // front of a key frame that has none of its own.
    if (f.encodetype == kEncodeH264 && key && startCodeForm(codec, codecLength) && !holdsSps(bytes)) {
        bytes.insert(bytes.begin(), codec, codec + codecLength);
        return;
    }
    if (f.encodetype == kEncodeH264 && key && bytes.size() <= 99) {
        if (m_parameterSets.empty())
            m_parameterSets = bytes;
        return;
    }
    if (m_parameterSets.empty())
        return;
    if (key)
        bytes.insert(bytes.begin(), m_parameterSets.begin(), m_parameterSets.end());
    else if (f.framesubtype == 1 && startsWith(bytes, {0, 0, 1}))
        bytes[3] = 0x61; // only a NAL header behind a three-byte start code
}

CASFFile::CASFFile() : m_fixer(m_header) {}

CASFFile::~CASFFile()
{
    CSPAutoMutexLock guard(m_lock);
    if (m_ownFile)
        m_ownFile->close();
}

int CASFFile::ParseFile(const FilePtr& file, IIndexCallBack* callback)
{
    if (!file || !callback)
        return kSPBadParam;
    m_callback = callback;
    m_progress.store(0);
    {
        CSPAutoMutexLock guard(m_lock);
        m_ownFile = createFileManipulate(file->getPath(), IFileManipulate::modeRead);
        if (!m_ownFile || !m_ownFile->isOpen()) {
            m_progress.store(100);
            return kSPFileOpenFailed;
        }
        m_fileSize = m_ownFile->getLength();
    }
    if (!m_reader) {
        m_reader.reset(new (std::nothrow) CPosFileReader(file, 0));
        if (!m_reader)
            return kSPNoMemory;
    }
    if (m_header.ReadHeaderObject(m_reader.get()) != kSPOk) {
        m_progress.store(100);
        return kSPNoMemory;
    }
    m_dataObject.setListener(this);
    const int r = m_dataObject.ParseDataObject(m_reader.get(), m_header.packetSize());
    if (r != kSPOk) {
        m_progress.store(100);
        return kSPFormatError;
    }
    {
        // The frame still being collected when the data ends is indexed too.
        CSPAutoMutexLock guard(m_lock);
        auto it = m_payloads.find(m_frameNumber);
        if (it != m_payloads.end() && !it->second.empty())
            AssembleVideoFrame();
    }
    SP_FILE_INFO info{};
    fillFileInfo(info);
    m_callback->onFileInfo(&info);
    m_progress.store(100);
    return kSPOk;
}

void CASFFile::fillFileInfo(SP_FILE_INFO& info) const
{
    const uint32_t videos = uint32_t(m_videoCounter - 1);
    const uint32_t audios = uint32_t(m_audioCounter - 1);
    info.filelength = uint32_t(m_fileSize);
    // Without a measured rate there is no duration to tell.
    info.fileduration = m_rate > 0 ? uint32_t(int32_t(videos) / m_rate) : 0;
    info.framecount = videos + audios;
    info.videocount = videos;
    info.audiocount = audios;
    info.keyframecount = m_keyFrames;
    info.maxframesize = m_maxFrame;
}

int CASFFile::getProgress(int* progress)
{
    if (!progress)
        return kSPBadParam;
    *progress = m_progress.load();
    return kSPOk;
}

int CASFFile::OnPayload(const ASF_PAYLOAD_INFO& p)
{
    CSPAutoMutexLock guard(m_lock);
    if (m_reader && m_fileSize > 0) {
        const int64_t at = m_reader->Position();
        m_progress.store(int(at >= m_fileSize ? 99 : at * 100 / m_fileSize));
    }
    if (m_header.audioStreamNumber() != 0 && p.streamNumber == m_header.audioStreamNumber())
        return audioFrame(p);
    bool change = false;
    if (!m_videoSeen) {
        m_videoSeen = true;
        m_lastMediaObject = uint8_t(p.mediaObjectNumber);
        m_framePresentation = p.presentationTime;
    } else if (uint8_t(p.mediaObjectNumber) != m_lastMediaObject) {
        change = true;
        m_lastMediaObject = uint8_t(p.mediaObjectNumber);
    }
    int r = kSPOk;
    if (change) {
        UpdateFrameRate(p);
        r = AssembleVideoFrame();
        m_framePresentation = p.presentationTime;
    }
    std::vector<ASF_PAYLOAD_INFO>& list = m_payloads[m_frameNumber];
    if (list.size() < kMaxPayloadsPerFrame)
        list.push_back(p);
    return r;
}

void CASFFile::UpdateFrameRate(const ASF_PAYLOAD_INFO& next)
{
    auto it = m_payloads.find(m_frameNumber);
    if (it == m_payloads.end() || it->second.empty())
        return;
    const uint32_t first = it->second.front().presentationTime;
    if (next.presentationTime == first)
        return;
    const uint64_t diff = uint32_t(next.presentationTime - first);
    m_rate = int32_t((2000 + diff) / (2 * diff)); // 1000 / diff, rounded half up
}

int CASFFile::addAndReport(FrameIndexEntry& entry, SP_FRAME_INFO& frame, bool report)
{
    const SP_FRAME_INFO stored = withoutPointers(frame);
    const int r = m_index.addIndex(&entry, &stored, nullptr);
    if (r != kSPOk)
        return r;
    // A sink that refuses an audio frame wants no more frame bytes.
    if (report && m_callback->onIndex(&entry, &frame, nullptr) < 0 && frame.frametype == 2)
        m_readData = false;
    return kSPOk;
}

int CASFFile::audioFrame(const ASF_PAYLOAD_INFO& p)
{
    SP_FRAME_INFO f{};
    f.frametype = 2;
    m_header.FillAudioInfo(f);
    // A length from the file above what a frame may hold stays above the
    // cap (so it is never read) without overflowing the record's lengths.
    const int32_t payload = int32_t(std::min<uint32_t>(p.payloadLength, uint32_t(CStreamParseBase::kMaxPendingFrame) + 1));
    uint8_t adts[7];
    const bool framed = f.encodetype == kEncodeAac &&
                        buildADTSHeader(m_header.audioCodecData(), m_header.audioCodecDataLength(), payload, adts) == 0;
    f.framedatalen = f.framebodylen = payload + (framed ? 7 : 0);
    f.frameseq = m_audioCounter++;
    f.timestamp = int32_t(p.presentationTime);
    FrameIndexEntry entry{p.dataOffset, p.dataOffset, 0};
    if (m_readData)
        ReadAudioFrame(p.dataOffset, payload, f, m_indexCopies);
    if (uint32_t(f.framedatalen) > m_maxFrame)
        m_maxFrame = uint32_t(f.framedatalen);
    return addAndReport(entry, f, true);
}

int CASFFile::ReadAudioFrame(int64_t offset, int32_t payloadLength, SP_FRAME_INFO& f, OwnedBufferList& copies)
{
    CSPAutoMutexLock guard(m_lock);
    copies.clear();
    if (!m_ownFile || payloadLength < 0)
        return kSPBadParam;
    uint8_t adts[7];
    const int header = f.encodetype == kEncodeAac && buildADTSHeader(m_header.audioCodecData(),
                                                                     m_header.audioCodecDataLength(),
                                                                     payloadLength, adts) == 0
                           ? 7
                           : 0;
    if (payloadLength > CStreamParseBase::kMaxPendingFrame - header)
        return kSPNoMemory;
    uint8_t* copy = copies.pushBlock(header + payloadLength);
    if (!copy)
        return header + payloadLength == 0 ? int(kSPOk) : int(kSPNoMemory);
    memcpy(copy, adts, size_t(header));
    if (!m_ownFile->seek(offset, IFileManipulate::fromStart) ||
        m_ownFile->read(copy + header, payloadLength) != payloadLength) {
        copies.clear();
        return kSPReadFailed;
    }
    f.frameptr = f.bodyptr = copy;
    f.framedatalen = f.framebodylen = header + payloadLength;
    return kSPOk;
}

int CASFFile::ReadVideoFrameData(int32_t frameNumber, SP_FRAME_INFO& f, OwnedBufferList& copies)
{
    if (f.frametype != 1)
        return kSPOk;
    CSPAutoMutexLock guard(m_lock);
    auto it = m_payloads.find(frameNumber);
    if (it == m_payloads.end() || !m_ownFile)
        return kSPBadParam;
    int64_t total = 0;
    for (const ASF_PAYLOAD_INFO& p : it->second)
        total += p.payloadLength;
    if (total > CStreamParseBase::kMaxPendingFrame)
        return kSPNoMemory;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(total));
    } catch (const std::bad_alloc&) {
        return kSPNoMemory;
    }
    size_t filled = 0;
    for (const ASF_PAYLOAD_INFO& p : it->second) {
        if (!m_ownFile->seek(p.dataOffset, IFileManipulate::fromStart))
            break;
        const int64_t got = m_ownFile->read(bytes.data() + filled, p.payloadLength);
        if (got > 0)
            filled += size_t(got);
        if (got != int64_t(p.payloadLength))
            break;
    }
    bytes.resize(filled);
    f.framedatalen = f.framebodylen = int32_t(filled);
    try {
        m_fixer.FixFrame(bytes, f);
    } catch (const std::bad_alloc&) {
        return kSPNoMemory;
    }
    copies.clear();
    uint8_t* copy = bytes.empty() ? nullptr : copies.pushCopy(bytes.data(), int(bytes.size()));
    if (!bytes.empty() && !copy)
        return kSPNoMemory;
    f.frameptr = f.bodyptr = copy;
    f.framedatalen = f.framebodylen = int32_t(bytes.size());
    f.codecdata = const_cast<uint8_t*>(m_header.videoCodecData());
    f.codecdatalen = m_header.videoCodecDataLength();
    return kSPOk;
}

void CASFFile::unpackN264(SP_FRAME_INFO& f)
{
    f.streamtype = kStreamTypeAsf;
    f.encodetype = kEncodeH264;
    if (!f.frameptr || f.framedatalen <= 0)
        return;
    m_n264.reset();
    if (m_n264.append(f.frameptr, f.framedatalen, false) != kSPOk)
        return;
    gatherLiyuanNals(f.frameptr, f.framedatalen, &m_n264);
    f.frameptr = m_n264.data();
    f.bodyptr = m_n264.data() + f.framedatalen;
    f.framebodylen = m_n264.size() - f.framedatalen;
}

int CASFFile::AssembleVideoFrame()
{
    auto it = m_payloads.find(m_frameNumber);
    if (it == m_payloads.end() || it->second.empty())
        return kSPBadParam;
    const ASF_PAYLOAD_INFO first = it->second.front();
    int64_t total = 0;
    for (const ASF_PAYLOAD_INFO& p : it->second)
        total += p.payloadLength;
    FrameIndexEntry entry{first.dataOffset, first.dataOffset, 0};
    SP_FRAME_INFO f{};
    const bool video = m_header.videoStreamNumber() != 0 && first.streamNumber == m_header.videoStreamNumber();
    if (video) {
        f.frametype = 1;
        f.framesubtype = first.keyFrame ? 0 : 1;
        if (first.keyFrame)
            ++m_keyFrames;
        m_header.FillVideoInfo(f);
        f.streamtype = kStreamTypeAsf;
        f.deinterlace = 2;
        f.codecdata = const_cast<uint8_t*>(m_header.videoCodecData());
        f.codecdatalen = m_header.videoCodecDataLength();
        if (!m_esParser && (f.encodetype == kEncodeH264 || f.encodetype == kEncodeMPEG4))
            m_esParser.reset(createVideoESParser(f.encodetype));
    }
    const int32_t length = total > CStreamParseBase::kMaxPendingFrame ? CStreamParseBase::kMaxPendingFrame
                                                                        : int32_t(total);
    f.framedatalen = f.framebodylen = length;
    f.frameseq = m_videoCounter++;
    if (uint32_t(length) > m_maxFrame)
        m_maxFrame = uint32_t(length);
    f.timestamp = int32_t(m_framePresentation);
    if (m_readData && video && ReadVideoFrameData(m_frameNumber, f, m_indexCopies) != kSPOk)
        f.frameptr = f.bodyptr = nullptr;
    if (video) {
        if (f.framesubtype == 1) {
            f.rate = m_rate >= 0 ? m_rate : 25;
        } else if (m_rate >= 0) {
            f.rate = m_rate;
        } else if (m_esParser && f.bodyptr) {
            SP_FRAME_INFO probe = f;
            describeVideoFrame(*m_esParser, f.bodyptr, f.framebodylen, probe);
            f.rate = probe.rate;
        }
    }
    if (m_vendorKind == 0) {
        if (f.encodetype == kEncodeHik) {
            if (f.frameptr && f.framedatalen >= 4) {
                const uint8_t* b = f.frameptr;
                if (b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xBA)
                    m_vendorKind = kKindHikPs;
                else if (b[0] == 1 && b[1] == 0 && b[2] == 0 && b[3] == 0)
                    m_vendorKind = kKindHikPrivate;
            }
        } else if (f.encodetype == kEncodeN264) {
            m_vendorKind = kKindN264;
        } else if (video) {
            m_vendorKind = kKindOther;
        }
    }
    int r = kSPOk;
    if (f.encodetype == kEncodeHik && m_vendorKind == kKindHikPs) {
        if (!m_hikPs)
            m_hikPs.reset(new (std::nothrow) CHikPsStream());
        // The index holds the stored frame; the sink sees what the
        // program-stream reader finds in it.
        r = addAndReport(entry, f, false);
        if (r == kSPOk && m_hikPs && f.frameptr)
            m_hikPs->demuxFrameForIndex(&entry, &f, m_callback);
    } else if (f.encodetype == kEncodeHik && m_vendorKind == kKindHikPrivate) {
        if (!m_hikPrivate)
            m_hikPrivate.reset(new (std::nothrow) CHikPrivateStream());
        if (m_hikPrivate && f.frameptr)
            m_hikPrivate->parseBlock(this, &f);
        r = addAndReport(entry, f, true);
    } else {
        if (f.encodetype == kEncodeN264)
            unpackN264(f);
        r = addAndReport(entry, f, true);
    }
    ++m_frameNumber;
    return r;
}

int CASFFile::onIndex(FrameIndexEntry*, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX*)
{
    if (frame) {
        m_held = *frame;
        m_heldSet = true;
    }
    return 0;
}

int CASFFile::readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX*)
{
    CSPAutoMutexLock guard(m_lock);
    m_readCopies.clear();
    if (!entry || !frame)
        return kSPBadParam;
    int r = m_index.getIndex(entry->indexNumber, entry, frame, nullptr);
    if (r != kSPOk)
        return r;
    if (frame->frametype == 1) {
        r = ReadVideoFrameData(frame->frameseq, *frame, m_readCopies);
        if (r != kSPOk)
            return r;
        if (m_vendorKind == kKindHikPs && m_hikPs && frame->frameptr) {
            const int32_t sequence = frame->frameseq;
            m_heldSet = false;
            m_hikPs->demuxFrameForIndex(entry, frame, this);
            if (m_heldSet)
                *frame = m_held;
            frame->frameseq = sequence;
        } else if (m_vendorKind == kKindHikPrivate && m_hikPrivate && frame->frameptr) {
            m_hikPrivate->parseBlock(this, frame);
        } else if (m_vendorKind == kKindN264) {
            unpackN264(*frame);
        }
        return kSPOk;
    }
    if (frame->frametype == 2) {
        uint8_t adts[7];
        int32_t payload = frame->framedatalen;
        if (frame->encodetype == kEncodeAac && payload >= 7 &&
            buildADTSHeader(m_header.audioCodecData(), m_header.audioCodecDataLength(), payload - 7, adts) == 0)
            payload -= 7;
        return ReadAudioFrame(entry->frameOffset, payload, *frame, m_readCopies);
    }
    return kSPOk;
}

int CASFFile::readFrameByNumber(int32_t number, FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX*)
{
    return m_index.getIndex(number, entry, frame, nullptr);
}

int CASFFile::countByType(int32_t mask, int32_t* count)
{
    return m_index.countByType(mask, count);
}

int CASFFile::getIndexesByType(int32_t mask, FrameIndexEntry* entries, SP_FRAME_INFO* frames, int32_t wanted,
                               int32_t* count)
{
    return m_index.getIndexesByType(mask, entries, frames, wanted, count);
}

} // namespace StreamParser
} // namespace Zolva
