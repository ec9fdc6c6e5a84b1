#include "mediaparser/fileanalzyer/mp4/Mp4File.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mediaparser/esparse/AudioFrameHelpers.h"
#include "mediaparser/esparse/ESParser.h"
#include "mediaparser/fileanalzyer/PosFileReader.h"
#include "mediaparser/fileanalzyer/VideoFrameHelpers.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int kSearchWindow = 1024;
constexpr int kPeekLength = 256;
constexpr int32_t kNoSyncTable = 12;

// Top-level box types the movie box search recognises.
const char* const kTopLevelBoxes[] = {"free", "ftyp", "mdat", "meta", "mfra", "moof", "moov", "pdin", "skip"};

// The index of the first top-level box type in the window (its first
// byte), or -1; `which` gets the type.
int findTopLevelBox(const uint8_t* window, int length, const char** which)
{
    uint32_t rolling = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i) {
        rolling = rolling << 8 | window[i];
        for (const char* type : kTopLevelBoxes) {
            if (rolling == readBE32(reinterpret_cast<const uint8_t*>(type))) {
                *which = type;
                return i - 3;
            }
        }
    }
    return -1;
}

// True when length-prefixed H.264 units within the bytes include an SPS.
bool HasH264CodecInfo(const uint8_t* bytes, int length)
{
    int64_t at = 0;
    while (at + 5 < length) {
        const uint32_t n = readBE32(bytes + at);
        if (n < 1) {
            SP_LOG(3, "AVC NAL has error length! %d\n", int(n));
            return false;
        }
        if ((bytes[at + 4] & 0x1F) == 7)
            return true;
        at += int64_t(n) + 4;
    }
    return false;
}

} // namespace

CMP4File::CMP4File() = default;

CMP4File::~CMP4File()
{
    CSPAutoMutexLock guard(m_lock);
    if (m_ownFile)
        m_ownFile->close();
}

int CMP4File::ParseFile(const FilePtr& file, IIndexCallBack* callback)
{
    if (m_started)
        return kSPBadParam;
    m_started = true;
    setProgress(0);
    m_callback = callback;
    {
        CSPAutoMutexLock guard(m_lock);
        m_ownFile = createFileManipulate(file ? file->getPath() : nullptr, IFileManipulate::modeRead);
        if (!m_ownFile || !m_ownFile->isOpen()) {
            setProgress(100);
            return kSPFileOpenFailed;
        }
        m_fileSize = m_ownFile->getLength();
    }
    m_reader.reset(new (std::nothrow) CPosFileReader(file, 0));
    if (!m_reader) {
        setProgress(100);
        return kSPNoMemory;
    }
    int r = FindMoov();
    if (r != kSPOk) {
        SP_LOG(2, "No Moov Found \n");
        setProgress(100);
        return r;
    }
    r = ParseMoov();
    if (r != kSPOk) {
        SP_LOG(2, "ParseMoov Failed \n");
        setProgress(100);
        return r;
    }
    r = CallBackFrameList();
    setProgress(100);
    return r;
}

int CMP4File::FindMoov()
{
    uint8_t window[kSearchWindow];
    while (!m_stop.load()) {
        const int64_t start = m_reader->Position();
        const int64_t got = m_reader->Read(window, kSearchWindow);
        if (got <= 0)
            break;
        const char* type = nullptr;
        const int at = findTopLevelBox(window, int(got), &type);
        if (at < 0) {
            // The next window overlaps by three bytes: a type across the
            // border is found there.
            if (got < 4 || !m_reader->Seek(start + got - 3))
                break;
            continue;
        }
        const int64_t boxStart = start + at - 4;
        if (boxStart < 0 || !m_reader->Seek(boxStart))
            return kSPFormatError;
        if (std::strcmp(type, "moov") == 0)
            return kSPOk;
        uint8_t header[16];
        const int64_t headerBytes = m_reader->Read(header, 16);
        if (headerBytes < 8)
            return kSPFormatError;
        const uint32_t size = readBE32(header);
        uint64_t boxSize = size;
        // A 64-bit size follows the type; a box smaller than its header
        // (or one that runs to the end of the file, size 0) leaves nothing
        // to find behind it.
        if (size == 1) {
            if (headerBytes < 16)
                return kSPFormatError;
            boxSize = readBE64(header + 8);
            if (boxSize < 16)
                return kSPFormatError;
        } else if (size < 8) {
            return kSPFormatError;
        }
        if (boxSize > uint64_t(INT64_MAX - boxStart) || !m_reader->Seek(boxStart + int64_t(boxSize)))
            return kSPFormatError;
    }
    return kSPFormatError;
}

int CMP4File::ParseMoov()
{
    if (!m_reader)
        return kSPFormatError;
    const int64_t start = m_reader->Position();
    uint8_t header[4];
    if (m_reader->Read(header, 4) != 4 || !m_reader->Seek(start))
        return kSPFormatError;
    const uint32_t declared = readBE32(header);
    if (declared < 8)
        return kSPFormatError;
    // A movie box cut short by the end of the file is read as far as it
    // goes; its tables are cut with it.
    const int64_t size = std::min<int64_t>(declared, m_fileSize - start);
    if (size < 8)
        return kSPFormatError;
    if (size > CStreamParseBase::kMaxPendingFrame)
        return kSPNoMemory;
    std::unique_ptr<uint8_t[]> box(new (std::nothrow) uint8_t[size_t(size)]);
    if (!box)
        return kSPNoMemory;
    const int64_t got = m_reader->Read(box.get(), size);
    if (m_moov.Init(box.get(), got, m_fileSize) == 0)
        return kSPFormatError;
    SP_FILE_INFO info{};
    if (m_moov.GetFileInfo(&info) == 0) {
        info.filelength = uint32_t(m_fileSize);
        m_frameCount = info.framecount;
        if (m_callback)
            m_callback->onFileInfo(&info);
    }
    return kSPOk;
}

int CMP4File::CallBackFrameList()
{
    for (int64_t i = 0; i < m_frameCount && !m_stop.load(); ++i) {
        FILE_INDEX_INFO fi{};
        if (m_moov.GetNextFrame(&fi) != 0) {
            SP_LOG(3, "FrameCount not correctly! expect %d, actually %d", int(m_frameCount), int(i + 1));
            break;
        }
        bool described = false;
        int32_t prefix = 0;
        const int r = ReadFrameData(fi, m_readData.load(), m_indexCopies, &described, &prefix);
        if (r != kSPOk)
            return r == kSPReadFailed ? r : int(kSPNoMemory);
        fi.entry.indexNumber = int32_t(i);
        m_moov.SetFrameDetails(fi, prefix);
        m_moov.Publish(i + 1);
        if (m_callback && m_callback->onIndex(&fi.entry, &fi.frame, nullptr) < 0)
            m_readData.store(false);
        setProgress(int(i * 100 / m_frameCount));
    }
    return kSPOk;
}

CESParser* CMP4File::PrepareESParser(int32_t encodeType)
{
    if (m_esParser && m_esParserType == encodeType)
        return m_esParser.get();
    m_esParser.reset(createVideoESParser(encodeType));
    m_esParserType = encodeType;
    return m_esParser.get();
}

int CMP4File::GetCodecPrefix(const SP_FRAME_INFO& f, int64_t offset, const uint8_t* sample, int sampleLength,
                             const uint8_t** prefix, int* prefixLength)
{
    *prefix = nullptr;
    *prefixLength = 0;
    const uint8_t* config = nullptr;
    int configLength = 0;
    if (f.frametype == 2) {
        if (f.encodetype != 26 || m_moov.GetCodecInfo(1, &config, &configLength) != 0 || configLength < 2)
            return kSPOk;
        if (buildADTSHeader(config, configLength, f.framedatalen, m_adts) != 0)
            return -1;
        *prefix = m_adts;
        *prefixLength = 7;
        return kSPOk;
    }
    if (f.frametype != 1 || f.framesubtype != 0 || m_moov.GetCodecInfo(0, &config, &configLength) != 0 ||
        configLength <= 0)
        return kSPOk;
    if (f.encodetype == 4 || f.encodetype == 1) {
        // The first bytes as stored, never past the sample.
        uint8_t peek[kPeekLength];
        int peeked = std::min(sampleLength, kPeekLength);
        if (!sample) {
            if (!m_ownFile || !m_ownFile->seek(offset, IFileManipulate::fromStart))
                return -1;
            peeked = int(std::max<int64_t>(m_ownFile->read(peek, std::min(f.framedatalen, kPeekLength)), 0));
            sample = peek;
        }
        if (f.encodetype == 4 && HasH264CodecInfo(sample, peeked))
            return kSPOk;
        if (f.encodetype == 1 && configLength <= peeked && std::memcmp(sample, config, size_t(configLength)) == 0)
            return kSPOk;
    }
    *prefix = config;
    *prefixLength = configLength;
    return kSPOk;
}

int CMP4File::ReadFrameData(FILE_INDEX_INFO& fi, bool readData, OwnedBufferList& copies, bool* described,
                            int32_t* prefixOut)
{
    CSPAutoMutexLock guard(m_lock);
    *described = false;
    *prefixOut = 0;
    SP_FRAME_INFO& f = fi.frame;
    const bool video = f.frametype == 1;
    const bool describe = f.valid == kNoSyncTable || f.width == 0 || f.height == 0;
    CESParser* parser = describe && video ? PrepareESParser(f.encodetype) : nullptr;
    const bool read = readData || describe;
    const int64_t size = f.framedatalen;
    if (size < 0 || size > CStreamParseBase::kMaxPendingFrame)
        return kSPNoMemory;
    if (!m_ownFile)
        return -1;
    const uint8_t* prefix = nullptr;
    int prefixLength = 0;
    if (!read) {
        if (GetCodecPrefix(f, fi.entry.frameOffset, nullptr, 0, &prefix, &prefixLength) != kSPOk)
            return -1;
        f.framedatalen = f.framebodylen = int32_t(size + prefixLength);
        *prefixOut = prefixLength;
        return kSPOk;
    }
    copies.clear();
    try {
        m_sample.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return kSPNoMemory;
    }
    if (size > 0 && (!m_ownFile->seek(fi.entry.frameOffset, IFileManipulate::fromStart) ||
                     m_ownFile->read(m_sample.data(), size) != size))
        return kSPReadFailed;
    // Whether a key frame carries its own configuration is told from the
    // bytes as stored; the picture kind from the start-code form.
    const bool lengthPrefixed = f.encodetype == 4 || f.encodetype == 12;
    const bool keyKnown = f.valid != kNoSyncTable;
    if (!keyKnown && video && parser && size > 0) {
        std::vector<uint8_t> units(m_sample);
        if (lengthPrefixed)
            annexBFromLengthPrefixed(units.data(), units.data() + units.size());
        const int kind = parser->GetFrameType(units.data(), int(units.size()));
        if (kind >= 0)
            f.framesubtype = kind;
    }
    if (GetCodecPrefix(f, fi.entry.frameOffset, m_sample.data(), int(size), &prefix, &prefixLength) != kSPOk)
        return -1;
    const int64_t total = size + prefixLength;
    if (total > CStreamParseBase::kMaxPendingFrame)
        return kSPNoMemory;
    uint8_t* block = total > 0 ? copies.pushBlock(int(total)) : nullptr;
    if (total > 0 && !block)
        return kSPNoMemory;
    if (prefixLength > 0)
        std::memcpy(block, prefix, size_t(prefixLength));
    if (size > 0)
        std::memcpy(block + prefixLength, m_sample.data(), size_t(size));
    if (lengthPrefixed && size > 0)
        annexBFromLengthPrefixed(block + prefixLength, block + total);
    f.framedatalen = f.framebodylen = int32_t(total);
    f.frameptr = f.bodyptr = block;
    *prefixOut = prefixLength;
    if (describe && video && parser) {
        describeVideoFrame(*parser, block, int(total), f);
        f.valid = 0;
        *described = true;
    }
    return kSPOk;
}

int CMP4File::getProgress(int* progress)
{
    if (!progress)
        return kSPBadParam;
    *progress = m_progress.load();
    return kSPOk;
}

int CMP4File::readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX*)
{
    if (!entry || !frame)
        return kSPBadParam;
    const int32_t number = entry->indexNumber;
    FILE_INDEX_INFO fi{};
    if (m_moov.GetFrameByIndex(number, &fi) != 0)
        return -1;
    CSPAutoMutexLock guard(m_lock);
    bool described = false;
    int32_t prefix = 0;
    const int r = ReadFrameData(fi, true, m_readCopies, &described, &prefix);
    if (r != kSPOk)
        return r;
    fi.entry.indexNumber = number;
    *entry = fi.entry;
    *frame = fi.frame;
    return kSPOk;
}

int CMP4File::readFrameByNumber(int32_t number, FrameIndexEntry* entry, SP_FRAME_INFO* frame,
                                SP_FRAME_INFO_EX* ex)
{
    if (!entry || !frame)
        return kSPBadParam;
    entry->indexNumber = number;
    return readFrame(entry, frame, ex) == kSPOk ? int(kSPOk) : int(kSPIndexEmpty);
}

int CMP4File::countByType(int32_t mask, int32_t* count)
{
    return getIndexesByType(mask, nullptr, nullptr, INT32_MAX, count);
}

int CMP4File::getIndexesByType(int32_t mask, FrameIndexEntry* entries, SP_FRAME_INFO* frames, int32_t wanted,
                               int32_t* count)
{
    if (!count)
        return kSPBadParam;
    int32_t copied = 0;
    const int64_t published = m_moov.PublishedCount();
    for (int64_t n = 0; n < published && copied < wanted; ++n) {
        FILE_INDEX_INFO fi{};
        if (m_moov.GetFrameByIndex(n, &fi) != 0 || !matchesFrameTypeMask(fi, mask))
            continue;
        const int32_t prefix = m_moov.PrefixLength(n);
        fi.frame.framedatalen += prefix;
        fi.frame.framebodylen += prefix;
        if (entries)
            entries[copied] = fi.entry;
        if (frames)
            frames[copied] = fi.frame;
        ++copied;
    }
    *count = copied;
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
