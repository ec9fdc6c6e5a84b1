#include "mediaparser/fileanalzyer/FileParseBase.h"

#include <memory>
#include <new>

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int kWindowReserve = 2 * 1024 * 1024;

// Pointers of a delivered record that lead into the reader's window or its
// per-pass copies: gone once the next block is read, so never stored.
void dropTransientPointers(SP_FRAME_INFO& f)
{
    f.frameptr = nullptr;
    f.bodyptr = nullptr;
    f.codecdata = nullptr;
    f.codecdatalen = 0;
    f.extb0data = nullptr;
    f.extb1data = nullptr;
    f.digtalsignatureencdecptr = nullptr;
}

} // namespace

CFileParseBase::CFileParseBase(IStreamAnalzyer* reader) : m_reader(reader) {}

CFileParseBase::~CFileParseBase()
{
    delete m_reader;
    CSPAutoMutexLock guard(m_readLock);
    if (m_randomFile)
        m_randomFile->close();
}

int CFileParseBase::ParseFile(const FilePtr& file, IIndexCallBack* callback)
{
    return parse(file, callback, 0, 0, false);
}

int CFileParseBase::ParseRange(const FilePtr& file, IIndexCallBack* callback, int64_t start, int64_t length)
{
    if (start < 0 || length <= 0)
        return kSPBadParam;
    return parse(file, callback, start, length, true);
}

int CFileParseBase::parse(const FilePtr& file, IIndexCallBack* callback, int64_t start, int64_t length, bool range)
{
    if (!file)
        return kSPBadParam;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kBlockSize]);
    if (!block || m_logicData.init(kWindowReserve) != kSPOk)
        return kSPNoMemory;
    if (m_reader && m_reader->Init() != kSPOk)
        return kSPNoMemory;

    m_callback = callback;
    const int64_t fileLength = file->getLength();
    int64_t total = fileLength;
    if (range) {
        m_streamStart = start;
        m_rangeLength = length;
        total = length >= fileLength ? fileLength : length;
    } else {
        m_fileLength.store(uint32_t(fileLength));
    }
    m_progress.store(0);
    {
        CSPAutoMutexLock guard(m_readLock);
        m_randomFile = createFileManipulate(file->getPath(), IFileManipulate::modeRead);
    }
    if (range)
        file->seek(start, IFileManipulate::fromStart);

    const int64_t progressBase = range ? m_rangeLength : total;
    int64_t position = 0;
    int64_t left = length;
    int result = kSPOk;
    while (!m_stop.load()) {
        int64_t ask = kBlockSize;
        if (range && left < ask)
            ask = left;
        if (ask <= 0)
            break;
        const int64_t got = file->read(block.get(), ask);
        if (got <= 0)
            break;
        left -= got;
        if (m_reader) {
            result = m_logicData.setInput(block.get(), int(got));
            if (result == kSPOk)
                result = m_reader->ParseData(&m_logicData, this);
        }
        position += got;
        if (progressBase > 0 && position > 0) {
            // Stays below 100 while reading, also for a file that grows.
            const int p = int(double(position - 1) * 1.0 * 100 / double(progressBase));
            m_progress.store(p < 0 ? 0 : p > 99 ? 99 : p);
        }
    }
    if (m_reader)
        m_reader->FlushData(&m_logicData, this);
    if (callback && !range) {
        SP_FILE_INFO info = fileInfo();
        callback->onFileInfo(&info);
    }
    m_progress.store(100);
    return result;
}

int CFileParseBase::getProgress(int* progress)
{
    if (!progress)
        return kSPBadParam;
    *progress = m_progress.load();
    return kSPOk;
}

void CFileParseBase::countFrame(const SP_FRAME_INFO& f)
{
    if (f.framedatalen > 0 && uint32_t(f.framedatalen) > m_maxFrameSize.load())
        m_maxFrameSize.store(uint32_t(f.framedatalen));
    if (f.valid != 0)
        return;
    m_frameCount.fetch_add(1);
    if (f.frametype == 2) {
        m_audioCount.fetch_add(1);
    } else if (f.frametype == 1) {
        m_videoCount.fetch_add(1);
        if (f.framesubtype == 0) {
            m_keyFrameCount.fetch_add(1);
            m_lastRate = f.rate;
        }
        if (m_lastRate > 0)
            m_durationMs.fetch_add(uint32_t(1000 / m_lastRate));
    }
}

void CFileParseBase::deliveredOffsets(int64_t* bodyOffset, int64_t* frameOffset) const
{
    m_logicData.getFrameOffsets(bodyOffset, frameOffset);
    *bodyOffset += m_streamStart;
    *frameOffset += m_streamStart;
}

int CFileParseBase::addEntry(FrameIndexEntry* entry, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    SP_FRAME_INFO stored = *info;
    dropTransientPointers(stored);
    const int r = m_index.addIndex(entry, &stored, ex);
    if (r != kSPOk)
        return r;
    if (m_callback)
        m_callback->onIndex(entry, info, ex);
    return kSPOk;
}

int CFileParseBase::indexFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex, FrameIndexEntry* entry)
{
    if (!info || !entry)
        return kSPBadParam;
    *entry = FrameIndexEntry{};
    deliveredOffsets(&entry->bodyOffset, &entry->frameOffset);
    countFrame(*info);
    return addEntry(entry, info, ex);
}

int CFileParseBase::OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    FrameIndexEntry entry{};
    return indexFrame(info, ex, &entry);
}

int CFileParseBase::loadFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex, int32_t wanted)
{
    CSPAutoMutexLock guard(m_readLock);
    m_copies.clear();
    if (!entry || !frame)
        return kSPBadParam;
    const int r = m_index.getIndex(entry->indexNumber, entry, frame, ex);
    if (r != kSPOk)
        return r;
    if (frame->framedatalen <= 0)
        return kSPBadParam;
    const int32_t length = wanted > 0 ? wanted : frame->framedatalen;
    uint8_t* copy = m_copies.pushBlock(length);
    if (!copy)
        return kSPNoMemory;
    // A file that no longer holds the whole frame fails the read instead of
    // handing out bytes that were never read.
    if (!m_randomFile || !m_randomFile->seek(entry->frameOffset, IFileManipulate::fromStart) ||
        m_randomFile->read(copy, length) != length) {
        m_copies.clear();
        return kSPReadFailed;
    }
    const int64_t headerLength = entry->bodyOffset - entry->frameOffset;
    const bool bodyInside = headerLength >= 0 && headerLength <= length && frame->framebodylen >= 0 &&
                            headerLength + frame->framebodylen <= length;
    frame->frameptr = copy;
    frame->bodyptr = bodyInside ? copy + headerLength : nullptr;
    return kSPOk;
}

int CFileParseBase::readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex)
{
    CSPAutoMutexLock guard(m_readLock);
    const int r = loadFrame(entry, frame, ex);
    if (r != kSPOk)
        return r;
    // The body must lie inside the frame: nothing is handed out beyond the copy.
    if (!frame->bodyptr) {
        m_copies.clear();
        frame->frameptr = nullptr;
        return kSPBadParam;
    }
    return kSPOk;
}

int64_t CFileParseBase::readFileAt(int64_t offset, uint8_t* buffer, int64_t length)
{
    CSPAutoMutexLock guard(m_readLock);
    if (!m_randomFile || !buffer || length <= 0 || !m_randomFile->seek(offset, IFileManipulate::fromStart))
        return 0;
    return m_randomFile->read(buffer, length);
}

int CFileParseBase::readFrameByNumber(int32_t number, FrameIndexEntry* entry, SP_FRAME_INFO* frame,
                                      SP_FRAME_INFO_EX* ex)
{
    if (!entry || !frame)
        return kSPBadParam;
    const int r = m_index.getIndex(number, entry, frame, ex);
    if (r != kSPOk)
        return r;
    return readFrame(entry, frame, ex);
}

int CFileParseBase::countByType(int32_t mask, int32_t* count)
{
    return m_index.countByType(mask, count);
}

int CFileParseBase::getIndexesByType(int32_t mask, FrameIndexEntry* entries, SP_FRAME_INFO* frames, int32_t wanted,
                                     int32_t* count)
{
    return m_index.getIndexesByType(mask, entries, frames, wanted, count);
}

SP_FILE_INFO CFileParseBase::fileInfo() const
{
    SP_FILE_INFO info{};
    info.filelength = m_fileLength.load();
    info.fileduration = m_durationMs.load() / 1000;
    info.framecount = m_frameCount.load();
    info.videocount = m_videoCount.load();
    info.audiocount = m_audioCount.load();
    info.keyframecount = m_keyFrameCount.load();
    info.maxframesize = m_maxFrameSize.load();
    return info;
}

} // namespace StreamParser
} // namespace Zolva
