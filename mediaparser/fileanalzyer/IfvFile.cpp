#include "mediaparser/fileanalzyer/IfvFile.h"

#include <cstring>
#include <new>

#include "mediaparser/esparse/ESParser.h"
#include "mediaparser/fileanalzyer/PosFileReader.h"
#include "mediaparser/fileanalzyer/VideoFrameHelpers.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

namespace {

// Object GUIDs as they are stored (first three groups little-endian).
const uint8_t kFileObjectGuid[16] = {0x11, 0xD2, 0xD3, 0xAB, 0xBA, 0xA9, 0xCF, 0x11,
                                     0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const uint8_t kVideoObjectGuid[16] = {0x41, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11,
                                      0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};
const uint8_t kAudioObjectGuid[16] = {0xE3, 0xCB, 0x1A, 0x4B, 0x0B, 0x10, 0xD0, 0x11,
                                      0xA3, 0x9B, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};
const uint8_t kFourthObjectGuid[16] = {0x20, 0xDB, 0xFE, 0x4C, 0xF6, 0x75, 0xCF, 0x11,
                                       0x9C, 0x0F, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};
const uint8_t kIndexObjectGuid[16] = {0x74, 0xD4, 0x06, 0x18, 0xDF, 0xCA, 0x09, 0x45,
                                      0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8};

constexpr int64_t kIndexWalkLimit = int64_t(1) << 32;
constexpr int kStreamTypeIfv = 140;

bool fourccIs(const uint8_t* p, const char* text)
{
    return std::memcmp(p, text, 4) == 0;
}

int32_t videoEncodeType(const uint8_t* fourcc)
{
    if (fourccIs(fourcc, "X264") || fourccIs(fourcc, "H264"))
        return kEncodeH264;
    if (fourccIs(fourcc, "MP4S") || fourccIs(fourcc, "m4s2") || fourccIs(fourcc, "M4S2"))
        return kEncodeMPEG4;
    return 0;
}

int32_t audioEncodeType(const uint8_t* fourcc)
{
    if (fourccIs(fourcc, "PCMU"))
        return 22;
    if (fourccIs(fourcc, "PCMA"))
        return 14;
    return 0;
}

// Frame pointers of a record that lead into a copy freed with the next
// entry: never stored in the index.
SP_FRAME_INFO withoutPointers(const SP_FRAME_INFO& f)
{
    SP_FRAME_INFO stored = f;
    stored.frameptr = nullptr;
    stored.bodyptr = nullptr;
    return stored;
}

} // namespace

CIfvFile::CIfvFile() = default;

CIfvFile::~CIfvFile()
{
    CSPAutoMutexLock guard(m_lock);
    if (m_ownFile)
        m_ownFile->close();
}

int CIfvFile::ParseFile(const FilePtr& file, IIndexCallBack* callback)
{
    if (!callback)
        return kSPNoMemory;
    m_progress.store(0);
    m_position = 0;
    m_callback = callback;
    if (!file)
        return kSPFileOpenFailed;
    {
        CSPAutoMutexLock guard(m_lock);
        m_ownFile = createFileManipulate(file->getPath(), IFileManipulate::modeRead);
        if (!m_ownFile || !m_ownFile->isOpen()) {
            m_progress.store(100);
            return kSPFileOpenFailed;
        }
        m_fileSize = m_ownFile->getLength();
    }
    m_info.filelength = uint32_t(m_fileSize);
    if (!m_reader) {
        m_reader.reset(new (std::nothrow) CPosFileReader(file, 0));
        if (!m_reader) {
            m_progress.store(100);
            return kSPNoMemory;
        }
    }
    int result = readHeaders();
    if (result != kSPOk) {
        m_progress.store(100);
        return result;
    }
    result = walkIndexObjects();
    // Every indexed entry counts, also those of an object the walk ended in.
    const int32_t count = m_index.count();
    m_info.framecount = uint32_t(count);
    m_info.videocount = uint32_t(count);
    m_info.fileduration = m_lastRate > 0 && count > 0 ? uint32_t((count - 1) / m_lastRate) : 0;
    SP_FILE_INFO info = m_info;
    m_callback->onFileInfo(&info);
    m_progress.store(100);
    return result;
}

int CIfvFile::readHeaders()
{
    const struct {
        uint8_t* copy;
        int size;
        const uint8_t* guid;
    } objects[] = {
        {m_fileObject, kFileObjectSize, kFileObjectGuid},
        {m_videoObject, kVideoObjectSize, kVideoObjectGuid},
        {m_audioObject, kAudioObjectSize, kAudioObjectGuid},
        {m_fourthObject, kFourthObjectSize, kFourthObjectGuid},
    };
    for (const auto& o : objects) {
        if (!m_reader->Seek(m_position) || m_reader->Read(o.copy, o.size) != o.size ||
            std::memcmp(o.copy, o.guid, 16) != 0)
            return kSPFormatError;
        // An object smaller than what was read of it would be read again.
        const uint32_t objectSize = readLE32(o.copy + 16);
        if (objectSize < uint32_t(o.size))
            return kSPFormatError;
        m_position += objectSize;
    }
    m_endPosition = readLE32(m_fileObject + 60);
    if (m_fileSize == 0)
        m_fileSize = m_endPosition;
    m_timeDivisor = readLE32(m_videoObject + 20);
    m_videoEncodeType = videoEncodeType(m_videoObject + 36);
    m_esParser.reset(createVideoESParser(m_videoEncodeType));
    m_audioEncodeType = audioEncodeType(m_audioObject + 32);
    updateProgress();
    return kSPOk;
}

void CIfvFile::updateProgress()
{
    if (m_fileSize > 0 && m_position <= m_fileSize)
        m_progress.store(int(m_position * 100 / m_fileSize));
}

int CIfvFile::walkIndexObjects()
{
    while (!m_stop.load() && m_position < kIndexWalkLimit && m_position <= m_endPosition) {
        uint8_t header[kIndexHeaderSize];
        if (!m_reader->Seek(m_position) || m_reader->Read(header, kIndexHeaderSize) != kIndexHeaderSize)
            return kSPFileReadError;
        if (std::memcmp(header, kIndexObjectGuid, 16) != 0)
            return kSPFormatError;
        // The object must hold its header and every entry it announces;
        // anything smaller would never move the walk on.
        const uint32_t objectSize = readLE32(header + 16);
        const uint64_t entryBytes = uint64_t(readLE32(header + 28)) * kIndexEntrySize;
        if (objectSize < uint32_t(kIndexHeaderSize) || kIndexHeaderSize + entryBytes > objectSize)
            return kSPFormatError;
        if (entryBytes > uint64_t(CStreamParseBase::kMaxPendingFrame))
            return kSPNoMemory;
        if (entryBytes > 0) {
            std::unique_ptr<uint8_t[]> entries(new (std::nothrow) uint8_t[entryBytes]);
            if (!entries)
                return kSPNoMemory;
            const int64_t got = m_reader->Read(entries.get(), int64_t(entryBytes));
            // The entries that were read whole are indexed.
            for (int64_t at = 0; at + kIndexEntrySize <= got; at += kIndexEntrySize)
                indexEntry(entries.get() + at);
            if (got < int64_t(entryBytes))
                return kSPFileReadError;
        }
        m_position += objectSize;
        updateProgress();
    }
    return kSPOk;
}

uint8_t* CIfvFile::loadFrame(int64_t offset, int32_t length, OwnedBufferList& copies)
{
    CSPAutoMutexLock guard(m_lock);
    if (!m_ownFile || length <= 0 || length > CStreamParseBase::kMaxPendingFrame)
        return nullptr;
    uint8_t* copy = copies.pushBlock(length);
    if (!copy)
        return nullptr;
    if (!m_ownFile->seek(offset, IFileManipulate::fromStart) || m_ownFile->read(copy, length) != length) {
        copies.clear();
        return nullptr;
    }
    return copy;
}

int CIfvFile::indexEntry(const uint8_t* e)
{
    const int64_t offset = readLE32(e);
    const uint32_t length = readLE32(e + 4);
    // A frame above the cap could be neither loaded nor handed out.
    if (length > uint32_t(CStreamParseBase::kMaxPendingFrame))
        return kSPNoMemory;
    FrameIndexEntry entry{offset, offset, 0};
    SP_FRAME_INFO f{};
    f.frametype = 1;
    f.framesubtype = readLE32(e + 20) == 3 ? 0 : 1;
    f.encodetype = m_videoEncodeType;
    f.streamtype = kStreamTypeIfv;
    f.framedatalen = f.framebodylen = int32_t(length);
    if (m_loadFrames && length > 0) {
        m_indexCopies.clear();
        uint8_t* bytes = loadFrame(offset, int32_t(length), m_indexCopies);
        if (!bytes)
            return kSPNoMemory;
        f.frameptr = f.bodyptr = bytes;
    }
    f.timestamp = m_timeDivisor ? int32_t(readLE32(e + 8) / m_timeDivisor) : 0;
    f.frameseq = m_entries++;
    if (m_esParser && f.frameptr)
        describeVideoFrame(*m_esParser, f.frameptr, f.framedatalen, f);
    f.deinterlace = 2;
    m_lastRate = f.rate;
    if (length > m_maxFrame)
        m_info.maxframesize = m_maxFrame = length;
    if (f.framesubtype == 0)
        m_info.keyframecount = ++m_keyFrames;
    const SP_FRAME_INFO stored = withoutPointers(f);
    const int r = m_index.addIndex(&entry, &stored, nullptr);
    if (r != kSPOk)
        return r;
    if (m_callback->onIndex(&entry, &f, nullptr) < 0)
        m_loadFrames = false;
    return kSPOk;
}

int CIfvFile::getProgress(int* progress)
{
    if (!progress)
        return kSPBadParam;
    *progress = m_progress.load();
    return kSPOk;
}

int CIfvFile::readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX*)
{
    CSPAutoMutexLock guard(m_lock);
    m_readCopies.clear();
    if (!entry || !frame)
        return kSPBadParam;
    const int r = m_index.getIndex(entry->indexNumber, entry, frame, nullptr);
    if (r != kSPOk)
        return r;
    if (frame->framedatalen <= 0)
        return kSPBadParam;
    uint8_t* bytes = loadFrame(entry->frameOffset, frame->framedatalen, m_readCopies);
    if (!bytes)
        return frame->framedatalen > CStreamParseBase::kMaxPendingFrame ? int(kSPNoMemory) : int(kSPReadFailed);
    frame->frameptr = frame->bodyptr = bytes;
    return kSPOk;
}

int CIfvFile::readFrameByNumber(int32_t number, FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX*)
{
    return m_index.getIndex(number, entry, frame, nullptr);
}

int CIfvFile::countByType(int32_t mask, int32_t* count)
{
    return m_index.countByType(mask, count);
}

int CIfvFile::getIndexesByType(int32_t mask, FrameIndexEntry* entries, SP_FRAME_INFO* frames, int32_t wanted,
                               int32_t* count)
{
    return m_index.getIndexesByType(mask, entries, frames, wanted, count);
}

} // namespace StreamParser
} // namespace Zolva
