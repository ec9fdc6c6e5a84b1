#include "mediaparser/fileanalzyer/mkv/MkvFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mediaparser/esparse/AudioFrameHelpers.h"
#include "mediaparser/fileanalzyer/PosFileReader.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int32_t kMatroskaStreamType = 19;
constexpr int kHeaderNotFound = 8;
constexpr int64_t kSearchChunk = 0x100000;
constexpr int kPeek = 20;
constexpr int64_t kCap = CStreamParseBase::kMaxPendingFrame;

// Type of the first slice among length-prefixed NAL units (1 or 5), 0 when
// none fits the bytes.
int firstSliceType(const uint8_t* p, int64_t size)
{
    int64_t at = 0;
    while (size - at > 4) {
        const uint32_t n = uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
        if (n == 0 || n > uint64_t(size - at - 4))
            return 0;
        const int type = p[at + 4] & 0x1F;
        if (type == 1 || type == 5)
            return type;
        at += 4 + int64_t(n);
    }
    return 0;
}

// The first SPS and PPS of an AVC decoder configuration, each behind a
// start code; nothing when the configuration is shorter than they need.
std::vector<uint8_t> avcParameterSets(const std::vector<uint8_t>& c)
{
    std::vector<uint8_t> out;
    if (c.size() < 8)
        return out;
    const size_t sps = size_t(c[6]) << 8 | c[7];
    if (c.size() < 11 + sps)
        return out;
    const size_t pps = size_t(c[9 + sps]) << 8 | c[10 + sps];
    if (c.size() < 11 + sps + pps)
        return out;
    static const uint8_t kStart[4] = {0, 0, 0, 1};
    out.insert(out.end(), kStart, kStart + 4);
    out.insert(out.end(), c.begin() + 8, c.begin() + long(8 + sps));
    out.insert(out.end(), kStart, kStart + 4);
    out.insert(out.end(), c.begin() + long(11 + sps), c.begin() + long(11 + sps + pps));
    return out;
}

} // namespace

CMKVFile::CMKVFile() = default;

CMKVFile::~CMKVFile()
{
    delete m_reader;
    CSPAutoMutexLock guard(m_lock);
    if (m_ownFile)
        m_ownFile->close();
}

int CMKVFile::ParseFile(const FilePtr& file, IIndexCallBack* callback)
{
    if (!file || m_started) {
        setProgress(100);
        return kSPBadParam;
    }
    m_started = true;
    setProgress(0);
    m_callback = callback;
    m_fileSize = file->getLength();
    {
        CSPAutoMutexLock guard(m_lock);
        m_ownFile = createFileManipulate(file->getPath(), IFileManipulate::modeRead);
        if (!m_ownFile || !m_ownFile->isOpen()) {
            setProgress(100);
            return kSPFileOpenFailed;
        }
    }
    m_reader = new (std::nothrow) CPosFileReader(file, 0);
    if (!m_reader) {
        setProgress(100);
        return kSPNoMemory;
    }
    int64_t pos = FindEbmlHeader();
    if (pos < 0) {
        setProgress(100);
        return kHeaderNotFound;
    }
    int status = kSPOk;
    int64_t step = ParseEbmlHeader(pos);
    if (step >= 0) {
        pos += step;
        step = ParseSegment(pos);
    }
    if (step < 0)
        status = int(-step);
    else if (pos + step != m_fileSize)
        status = kSPFormatError;
    SP_FILE_INFO info{};
    GetMKVFileInfo(&info);
    if (m_callback)
        m_callback->onFileInfo(&info);
    setProgress(100);
    return status;
}

int64_t CMKVFile::FindEbmlHeader()
{
    std::vector<uint8_t> chunk;
    try {
        chunk.resize(kSearchChunk);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The register runs on from chunk to chunk, so an ID across a chunk
    // border is found too.
    uint32_t reg = 0xFFFFFFFFu;
    while (!m_stop.load()) {
        const int64_t start = m_reader->Position();
        const int64_t got = m_reader->Read(chunk.data(), std::min(kSearchChunk, m_fileSize - start));
        if (got <= 0)
            return -1;
        for (int64_t i = 0; i < got; ++i) {
            reg = reg << 8 | chunk[size_t(i)];
            if (reg == MkvId::Ebml || reg == MkvId::Segment)
                return start + i - 3;
        }
    }
    return -1;
}

int64_t CMKVFile::ReadElement(int64_t p, std::vector<uint8_t>& buf, MkvElementHeader* h)
{
    uint8_t peek[kPeek];
    if (p < 0 || p >= m_fileSize || !m_reader->Seek(p))
        return -kSPFormatError;
    const int64_t got = m_reader->Read(peek, std::min<int64_t>(kPeek, m_fileSize - p));
    if (!readElementHeader(peek, got, h) || h->unknownSize)
        return -kSPFormatError;
    if (h->size > uint64_t(INT64_MAX - p - h->headerLength()))
        return -kSPFormatError;
    const int64_t total = h->headerLength() + int64_t(h->size);
    const int64_t want = std::min(total, m_fileSize - p);
    if (want > kCap) {
        SP_LOG(2, "MKV element of %lld bytes above the cap\n", static_cast<long long>(want));
        return -kSPFormatError;
    }
    try {
        buf.resize(size_t(want));
    } catch (const std::bad_alloc&) {
        return -kSPNoMemory;
    }
    if (!m_reader->Seek(p))
        return -kSPFormatError;
    buf.resize(size_t(std::max<int64_t>(m_reader->Read(buf.data(), want), 0)));
    return total;
}

int64_t CMKVFile::ReadElementData(int64_t p, MkvElementHeader* h, const uint8_t** data, int64_t* length)
{
    const int64_t total = ReadElement(p, m_elementBuf, h);
    *data = nullptr;
    *length = 0;
    if (total < 0)
        return total;
    const int64_t have = std::min<int64_t>(int64_t(m_elementBuf.size()) - h->headerLength(), int64_t(h->size));
    if (have > 0) {
        *data = m_elementBuf.data() + h->headerLength();
        *length = have;
    }
    return total;
}

int64_t CMKVFile::ParseEbmlHeader(int64_t pos)
{
    MkvElementHeader h;
    const uint8_t* data = nullptr;
    int64_t length = 0;
    const int64_t total = ReadElementData(pos, &h, &data, &length);
    if (length > 0)
        m_ebmlHeader.Parse(data, length);
    return total;
}

int64_t CMKVFile::ParseSegment(int64_t pos)
{
    uint8_t peek[kPeek];
    if (pos >= m_fileSize || !m_reader->Seek(pos))
        return 0;
    const int64_t got = m_reader->Read(peek, std::min<int64_t>(kPeek, m_fileSize - pos));
    MkvElementHeader h;
    if (got < 4 || ReadElementID(peek, got) != MkvId::Segment)
        return 0;
    if (!readElementHeader(peek, got, &h))
        return -kSPFormatError;
    const int64_t data = pos + h.headerLength();
    int64_t size = 0;
    if (h.unknownSize) {
        // Open-ended: it reaches to the end of the file.
        size = m_fileSize - data;
    } else if (h.size > uint64_t(INT64_MAX - data)) {
        return -kSPFormatError;
    } else {
        size = int64_t(h.size);
    }
    if (size < 0)
        return -kSPFormatError;
    const int64_t walked = ParseSegmentChildren(data, size);
    if (walked < 0)
        return walked;
    return h.headerLength() + size;
}

int64_t CMKVFile::ParseSegmentChildren(int64_t start, int64_t size)
{
    m_segmentData = start;
    int64_t p = start;
    while (p - start < size) {
        if (m_stop.load())
            return -kSPFormatError;
        // Past the end of the file (a Segment cut short) nothing is left
        // to walk; the caller tells the file does not end where it should.
        if (p >= m_fileSize)
            break;
        uint8_t peek[kPeek];
        if (!m_reader->Seek(p))
            return -kSPFormatError;
        const int64_t got = m_reader->Read(peek, std::min<int64_t>(kPeek, m_fileSize - p));
        MkvElementHeader h;
        if (!readElementHeader(peek, got, &h) || h.unknownSize || h.size > uint64_t(INT64_MAX - p - 16))
            return -kSPFormatError;
        const int64_t total = h.headerLength() + int64_t(h.size);
        int64_t r = total;
        if (h.id == MkvId::SeekHead && !m_seekHeadSeen && !m_tracksParsed) {
            // The first SeekHead sends the walk right behind the Tracks it
            // names; later ones, and one met after Tracks, are stepped over.
            m_seekHeadSeen = true;
            r = ParseSeekHead(p);
            if (r < 0)
                return r;
            const int64_t rel = m_seekList.FindSeekPosition(MkvId::Tracks);
            if (rel >= 0 && rel <= INT64_MAX - start) {
                const int64_t tracks = start + rel;
                // Bytes there that are no readable Tracks leave the walk
                // behind the SeekHead.
                const int64_t t = ParseTracks(tracks);
                if (t == -kSPNoMemory)
                    return t;
                if (t > 0) {
                    p = tracks + t;
                    continue;
                }
            }
        } else if (h.id == MkvId::Tracks && !m_tracksParsed) {
            r = ParseTracks(p);
            if (r < 0)
                return r;
            if (r == 0)
                r = total;
        } else if (h.id == MkvId::Cluster) {
            r = ParseCluster(p);
            if (r < 0)
                return r;
        }
        p += r;
    }
    if (p - start > size)
        return -kSPFormatError;
    return p - start;
}

int64_t CMKVFile::ParseSeekHead(int64_t p)
{
    MkvElementHeader h;
    const uint8_t* data = nullptr;
    int64_t length = 0;
    const int64_t total = ReadElementData(p, &h, &data, &length);
    if (length > 0)
        m_seekList.ParseSeekEntries(data, length);
    return total;
}

int64_t CMKVFile::ParseTracks(int64_t p)
{
    MkvElementHeader h;
    const int64_t total = ReadElement(p, m_elementBuf, &h);
    if (total < 0)
        return total;
    if (h.id != MkvId::Tracks)
        return 0;
    m_tracksParsed = true;
    CSPAutoMutexLock guard(m_lock);
    const int r = m_tracks.ParseTrackEntries(m_elementBuf.data(), int64_t(m_elementBuf.size()));
    if (r == kSPNoMemory)
        return -kSPNoMemory;
    try {
        for (const Track_INFO& t : m_tracks.tracks()) {
            if (m_codecs.count(t.trackNumber))
                continue;
            TrackCodec& codec = m_codecs[t.trackNumber];
            // The track parser found the CodecPrivate inside the bytes read.
            const int64_t at = t.codecPrivatePosition;
            if (t.codecPrivateSize > 0 && at > 0 && at + int64_t(t.codecPrivateSize) <= int64_t(m_elementBuf.size()))
                codec.codecPrivate.assign(m_elementBuf.begin() + at, m_elementBuf.begin() + at + t.codecPrivateSize);
            if (t.codec == kMkvCodecH264)
                codec.parameterSets = avcParameterSets(codec.codecPrivate);
        }
    } catch (const std::bad_alloc&) {
        return -kSPNoMemory;
    }
    return total;
}

bool CMKVFile::keyMark(const Track_INFO& track, const Rawdata& block, const uint8_t* raw) const
{
    if (track.codec == kMkvCodecMpeg4)
        return block.size > 4 && (raw[4] & 0xC0) == 0;
    if (block.simpleBlock)
        return block.keyFlag;
    return firstSliceType(raw, block.size) == 5;
}

int CMKVFile::AssembleFrame(const Track_INFO& track, const uint8_t* raw, int64_t size, bool key, SP_FRAME_INFO& f,
                            std::vector<uint8_t>& out)
{
    out.clear();
    f.streamtype = kMatroskaStreamType;
    f.encodetype = track.codec;
    f.frametype = track.trackType == 1 || track.trackType == 2 ? track.trackType : 0;
    static const TrackCodec kNone;
    const auto found = m_codecs.find(track.trackNumber);
    const TrackCodec& codec = found != m_codecs.end() ? found->second : kNone;
    const std::vector<uint8_t>* prefix = nullptr;
    uint8_t adts[7];
    int adtsLength = 0;
    if (f.frametype == 1) {
        f.rate = 25;
        f.width = int32_t(track.width);
        f.height = int32_t(track.height);
        if (track.codec == kMkvCodecH264 || track.codec == kMkvCodecMpeg4)
            f.framesubtype = key ? 0 : 1;
        if (key && track.codec == kMkvCodecMpeg4 && !codec.codecPrivate.empty())
            prefix = &codec.codecPrivate;
    } else if (f.frametype == 2) {
        f.samplespersec = int32_t(track.samplingFrequency);
        f.channels = int32_t(track.channels);
        f.bitspersample = int32_t(track.bitDepth);
        if (track.codec == kMkvCodecAac &&
            buildADTSHeader(codec.codecPrivate.data(), int(codec.codecPrivate.size()), int(size), adts) == 0)
            adtsLength = 7;
    }
    const bool h264 = f.frametype == 1 && track.codec == kMkvCodecH264;
    const int64_t sets = h264 && key ? int64_t(codec.parameterSets.size()) : 0;
    const int64_t extra = prefix ? int64_t(prefix->size()) : adtsLength + sets;
    if (size < 0 || size + extra > kCap)
        return kSPNoMemory;
    try {
        out.reserve(size_t(size + extra));
    } catch (const std::bad_alloc&) {
        return kSPNoMemory;
    }
    if (prefix)
        out.insert(out.end(), prefix->begin(), prefix->end());
    out.insert(out.end(), adts, adts + adtsLength);
    out.insert(out.end(), raw, raw + size);
    if (h264) {
        annexBFromLengthPrefixed(out.data(), out.data() + out.size());
        // Key frames get the track's parameter sets unless they begin with
        // the very same ones.
        if (sets > 0 && (size < sets || std::memcmp(out.data(), codec.parameterSets.data(), size_t(sets)) != 0))
            out.insert(out.begin(), codec.parameterSets.begin(), codec.parameterSets.end());
    }
    f.frameptr = f.bodyptr = out.empty() ? nullptr : out.data();
    f.framedatalen = f.framebodylen = int32_t(out.size());
    return kSPOk;
}

int64_t CMKVFile::ParseCluster(int64_t p)
{
    if (m_fileSize > 0)
        setProgress(int(std::min<int64_t>(p / std::max<int64_t>(m_fileSize / 100, 1), 99)));
    MkvElementHeader h;
    const uint8_t* data = nullptr;
    int64_t have = 0;
    const int64_t total = ReadElementData(p, &h, &data, &have);
    if (have <= 0)
        return total;
    if (m_cluster.ParseClusterData(data, have) != kSPOk)
        return -kSPNoMemory;
    for (const Rawdata& block : m_cluster.records()) {
        if (m_stop.load())
            return -kSPFormatError;
        const uint8_t* raw = data + block.offset;
        FrameIndexEntry entry{};
        entry.frameOffset = entry.bodyOffset = p + h.headerLength() + int64_t(block.offset);
        SP_FRAME_INFO f{};
        {
            CSPAutoMutexLock guard(m_lock);
            const Track_INFO track = m_tracks.GetTrackInfo(block.trackNumber);
            const bool key = track.trackType == 1 && keyMark(track, block, raw);
            if (AssembleFrame(track, raw, block.size, key, f, m_indexFrame) != kSPOk)
                return -kSPNoMemory;
            if (f.frametype == 1) {
                m_frameRate = 25;
                f.frameseq = int32_t(++m_videoCount);
                if (f.framesubtype == 0 && (track.codec == kMkvCodecH264 || track.codec == kMkvCodecMpeg4))
                    ++m_keyCount;
                m_maxFrameSize = std::max(m_maxFrameSize, uint32_t(f.framedatalen));
            } else if (f.frametype == 2) {
                f.frameseq = int32_t(++m_audioCount);
            }
            try {
                m_sources.push_back({block.trackNumber, block.size});
            } catch (const std::bad_alloc&) {
                return -kSPNoMemory;
            }
            // The index keeps no pointers: the bytes are read again.
            SP_FRAME_INFO stored = f;
            stored.frameptr = stored.bodyptr = nullptr;
            if (m_index.addIndex(&entry, &stored, nullptr) != kSPOk) {
                m_sources.pop_back();
                return -kSPNoMemory;
            }
        }
        if (m_callback)
            m_callback->onIndex(&entry, &f, nullptr);
    }
    return total;
}

void CMKVFile::GetMKVFileInfo(SP_FILE_INFO* info) const
{
    info->filelength = uint32_t(m_fileSize);
    info->fileduration = m_frameRate ? m_videoCount / m_frameRate : 0;
    info->framecount = m_videoCount + m_audioCount;
    info->videocount = m_videoCount;
    info->audiocount = m_audioCount;
    info->keyframecount = m_keyCount;
    info->maxframesize = m_maxFrameSize;
}

int CMKVFile::getProgress(int* progress)
{
    if (!progress)
        return kSPBadParam;
    *progress = m_progress.load();
    return kSPOk;
}

int CMKVFile::readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX*)
{
    if (!entry || !frame)
        return kSPBadParam;
    FrameIndexEntry e{};
    SP_FRAME_INFO f{};
    const int r = m_index.getIndex(entry->indexNumber, &e, &f, nullptr);
    if (r != kSPOk)
        return r;
    CSPAutoMutexLock guard(m_lock);
    if (size_t(e.indexNumber) >= m_sources.size() || !m_ownFile || !m_ownFile->isOpen())
        return kSPNoMemory;
    const FrameSource source = m_sources[size_t(e.indexNumber)];
    try {
        m_readRaw.resize(source.rawSize);
    } catch (const std::bad_alloc&) {
        return kSPNoMemory;
    }
    if (source.rawSize > 0 && (!m_ownFile->seek(e.frameOffset, IFileManipulate::fromStart) ||
                               m_ownFile->read(m_readRaw.data(), source.rawSize) != int64_t(source.rawSize)))
        return kSPNoMemory;
    const Track_INFO track = m_tracks.GetTrackInfo(source.trackNumber);
    const bool key = f.frametype == 1 && f.framesubtype == 0;
    if (AssembleFrame(track, m_readRaw.data(), source.rawSize, key, f, m_readFrame) != kSPOk)
        return kSPNoMemory;
    *entry = e;
    *frame = f;
    return kSPOk;
}

int CMKVFile::readFrameByNumber(int32_t number, FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex)
{
    return m_index.getIndex(number, entry, frame, ex);
}

int CMKVFile::countByType(int32_t mask, int32_t* count)
{
    return m_index.countByType(mask, count);
}

int CMKVFile::getIndexesByType(int32_t mask, FrameIndexEntry* entries, SP_FRAME_INFO* frames, int32_t wanted,
                               int32_t* count)
{
    return m_index.getIndexesByType(mask, entries, frames, wanted, count);
}

} // namespace StreamParser
} // namespace Zolva
