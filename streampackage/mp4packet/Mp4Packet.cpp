#include "streampackage/mp4packet/Mp4Packet.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "streampackage/mp4packet/box/FileBoxes.h"
#include "streampackage/mp4packet/box/MovieBoxes.h"
#include "streampackage/tool/ByteWriter.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/H264Nal.h"

namespace Zolva {
namespace StreamPackage {

namespace {

constexpr int32_t kFrameVideo = 1;
constexpr int32_t kFrameAudio = 2;
constexpr int32_t kFrameData = 3;

constexpr int32_t kEncodeAac = 26;
constexpr int32_t kEncodeMpegAudio = 31;
constexpr int32_t kDefaultFrameRate = 25;

// Room for the 4-byte lengths that replace 3-byte start codes.
constexpr size_t kConversionSlack = 256;
constexpr uint64_t kMax32 = 0xFFFFFFFFu;

const SGCapacityInfo kVideoC[] = {{4, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {12, 0, 0, 0, {}}, {3, 0, 0, 0, {}}};
const SGCapacityInfo kAudioC[] = {{26, 0, 0, 0, {}}, {31, 0, 0, 0, {}}};
const SGCapacityInfo kVideoCPP[] = {{2, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {5, 0, 0, 0, {}}, {3, 0, 0, 0, {}}};
const SGCapacityInfo kAudioCPP[] = {{33, 0, 0, 0, {}}, {38, 0, 0, 0, {}}};

bool isVideoEncode(int32_t e)
{
    return e == 1 || e == 2 || e == 3 || e == 4 || e == 12;
}

bool isLengthPrefixed(int32_t e)
{
    return e == 2 || e == 4 || e == 12;
}

// The sub types that may open the video track.
bool opensTrack(int32_t subType)
{
    return subType == 0 || subType == 8 || subType == 18 || subType == 20;
}

int32_t variantOf(int32_t type)
{
    switch (type) {
    case CMp4Packet::kTypeMov: return kMovVariant;
    case CMp4Packet::kTypeMp464: return kMp464Variant;
    case CMp4Packet::kTypeMov64: return kMov64Variant;
    case CMp4Packet::kTypeMp4NoSeek: return kNoSeekVariant;
    default: return kMp4Variant;
    }
}

}  // namespace

CMp4Packet::CMp4Packet(int32_t type, const SGCreateParam* param)
    : CPackage(type, param), m_variant(variantOf(type))
{
}

CMp4Packet::~CMp4Packet()
{
    destroyBoxes();
}

void CMp4Packet::destroyBoxes()
{
    delete m_ftyp;
    delete m_free;
    delete m_moov;
    delete m_mdat;
    m_ftyp = nullptr;
    m_free = nullptr;
    m_moov = nullptr;
    m_mdat = nullptr;
}

int CMp4Packet::Init()
{
    destroyBoxes();
    m_ftyp = new (std::nothrow) CBox_ftyp(m_variant);
    m_free = new (std::nothrow) CBox_free(m_variant);
    m_moov = new (std::nothrow) CBox_moov(m_variant);
    m_mdat = new (std::nothrow) CBox_mdat(m_variant);
    if (!m_ftyp || !m_free || !m_moov || !m_mdat) {
        destroyBoxes();
        return kSGNoMemory;
    }
    return kSGOk;
}

int CMp4Packet::Reset()
{
    destroyBoxes();
    m_videoSetUp = false;
    m_audioSetUp = false;
    m_dataSetUp = false;
    m_filePosition = 0;
    m_freePosition = 0;
    m_mediaDataPosition = 0;
    m_moviePosition = 0;
    return kSGOk;
}

uint32_t CMp4Packet::mediaHeaderRoom() const
{
    return isNoSeekVariant(m_variant) ? 8 : 0;
}

void CMp4Packet::writeBlock(const uint8_t* data, size_t length, uint64_t position, bool advance)
{
    const uint32_t written = writePositioned(data, uint32_t(length), int64_t(position));
    if (advance) {
        m_filePosition += written;
    }
}

int CMp4Packet::PackageBegin(const SGPackageParam* param, Memory::CPacket*)
{
    CSGAutoMutexLock lock(m_lock);
    const bool noSeek = isNoSeekVariant(m_variant);
    if (!m_ftyp || !m_free || (!noSeek && !m_mdat)) {
        return kSGBadFrame;
    }
    m_buffer.Clear();
    m_ftyp->Write(&m_buffer);
    m_freePosition = m_filePosition + m_ftyp->GetSize();
    if (param && param->reserve_size > 0 && param->reserve_size <= 0x7FFFFFFFu) {
        m_free->Init(int32_t(param->reserve_size), nullptr);
    }
    m_free->Write(&m_buffer);
    uint64_t expected = uint64_t(m_ftyp->GetSize()) + m_free->GetSize();
    if (!noSeek) {
        m_mediaDataPosition = m_freePosition + m_free->GetSize();
        expected += m_mdat->HeaderSize();
        m_mdat->Write(&m_buffer);
    }
    if (m_buffer.Length() != expected) {
        return kSGNoMemory;
    }
    writeBlock(m_buffer.Data(), m_buffer.Length(), m_filePosition, true);
    return kSGOk;
}

int CMp4Packet::InputData(SGFrameInfo* info)
{
    CSGAutoMutexLock lock(m_lock);
    if (!info || !info->frame_pointer || info->frame_size <= 0) {
        return kSGBadFrame;
    }
    if (!IsSupported(info)) {
        return kSGRefused;
    }
    switch (info->frame_type) {
    case kFrameVideo: return packVideo(*info);
    case kFrameAudio: return packAudio(*info);
    case kFrameData: return packData(*info);
    default: return kSGBadFrame;
    }
}

bool CMp4Packet::bufferRoom(size_t n)
{
    m_buffer.Clear();
    if (m_buffer.Data() && m_buffer.Capacity() >= n) {
        return true;
    }
    return m_buffer.Reserve(n) == kSGOk;
}

bool CMp4Packet::fitsFile(uint64_t offset, uint64_t size) const
{
    if (is64BitVariant(m_variant)) {
        return true;
    }
    if (offset > kMax32) {
        return false;
    }
    // One media data box covers everything from its header to this
    // sample's end; without seeking each sample has a box of its own.
    return isNoSeekVariant(m_variant) || offset + size <= m_mediaDataPosition + kMax32;
}

int CMp4Packet::storeSample(int32_t trackType, Mp4Sample& sample, bool copy)
{
    // Before anything is indexed: a refused sample leaves no trace.
    if (!fitsFile(sample.offset, sample.size)) {
        return kSGNoMemory;
    }
    if (m_moov->InputSample(trackType, &sample) != kSampleTaken) {
        return kSGNoMemory;
    }
    m_mdat->InputSample(sample.size, nullptr);
    uint8_t* block = m_buffer.Data();
    const uint32_t headerRoom = mediaHeaderRoom();
    if (headerRoom) {
        writeBE32(block, sample.size + headerRoom);
        std::memcpy(block + 4, "mdat", 4);
    }
    if (copy) {
        std::memcpy(block + headerRoom, sample.data, sample.size);
    }
    writeBlock(block, headerRoom + size_t(sample.size), m_filePosition, true);
    return kSGOk;
}

int CMp4Packet::storeFrame(int32_t trackType, const SGFrameInfo& info)
{
    const uint32_t headerRoom = mediaHeaderRoom();
    if (!bufferRoom(size_t(info.frame_size) + headerRoom)) {
        return kSGNoMemory;
    }
    Mp4Sample sample;
    sample.data = info.frame_pointer;
    sample.size = uint32_t(info.frame_size);
    sample.subType = info.frame_sub_type;
    sample.offset = m_filePosition + headerRoom;
    return storeSample(trackType, sample, true);
}

int CMp4Packet::packVideo(const SGFrameInfo& info)
{
    const int32_t encodeType = info.encode_type;
    if (!m_moov || !m_mdat || !isVideoEncode(encodeType)) {
        return kSGOk;
    }
    m_buffer.Clear();
    if (!m_videoSetUp && opensTrack(info.frame_sub_type)) {
        Mp4TrackParams params;
        params.video.frame = info.frame_pointer;
        params.video.frameLength = uint32_t(info.frame_size);
        params.video.width = info.width;
        params.video.height = info.height;
        params.video.frameRate = info.frame_rate > 0 ? info.frame_rate : kDefaultFrameRate;
        params.video.encodeType = encodeType;
        m_moov->Init(kTrackVideo, &params);
        m_videoEncodeType = encodeType;
        m_videoSetUp = true;
    }
    // Frames before the first key frame, or of another codec, have no track.
    if (!m_videoSetUp || encodeType != m_videoEncodeType) {
        return kSGOk;
    }
    const uint32_t headerRoom = mediaHeaderRoom();
    // The slack covers the usual few 3-byte start codes; a frame with more
    // gets exactly the room its units need, so that none of them is lost.
    size_t room = size_t(info.frame_size) + kConversionSlack;
    if (isLengthPrefixed(encodeType)) {
        room = std::max(room, lengthPrefixedSize(info.frame_pointer, size_t(info.frame_size)) + headerRoom);
    }
    if (!bufferRoom(room)) {
        return kSGNoMemory;
    }
    uint8_t* target = m_buffer.Data() + headerRoom;
    const size_t capacity = m_buffer.Capacity() - headerRoom;
    int stored = info.frame_size;
    if (isLengthPrefixed(encodeType)) {
        stored = annexBToLengthPrefixed(info.frame_pointer, size_t(info.frame_size), target, capacity);
    } else {
        std::memcpy(target, info.frame_pointer, size_t(info.frame_size));
    }
    if (stored <= 0) {
        return kSGOk;
    }
    Mp4Sample sample;
    sample.data = target;
    sample.size = uint32_t(stored);
    sample.subType = info.frame_sub_type;
    sample.frameRate = info.frame_rate;
    sample.offset = m_filePosition + headerRoom;
    return storeSample(kTrackVideo, sample, false);
}

int CMp4Packet::packAudio(const SGFrameInfo& info)
{
    const int32_t encodeType = info.encode_type;
    if (!m_moov || !m_mdat || (encodeType != kEncodeAac && encodeType != kEncodeMpegAudio)) {
        return kSGOk;
    }
    m_buffer.Clear();
    // Audio waits for the video track.
    if (!m_videoSetUp) {
        return kSGOk;
    }
    if (!m_audioSetUp) {
        m_audioChannel = info.ma_cur_channel;
        Mp4TrackParams params;
        params.audio.encodeType = encodeType;
        params.audio.channels = info.channels;
        params.audio.bitsPerSample = info.bits_per_sample;
        params.audio.sampleRate = info.sample_rate;
        m_moov->Init(kTrackAudio, &params);
        m_audioEncodeType = encodeType;
        m_audioSetUp = true;
    }
    // Only the first audio stream is kept.
    if (info.ma_cur_channel != m_audioChannel || encodeType != m_audioEncodeType) {
        return kSGOk;
    }
    return storeFrame(kTrackAudio, info);
}

// Data frames go into the media data after the video track exists; no track
// indexes them.
int CMp4Packet::packData(const SGFrameInfo& info)
{
    if (!m_moov || !m_mdat) {
        return kSGOk;
    }
    m_buffer.Clear();
    if (!m_videoSetUp) {
        return kSGOk;
    }
    if (!m_dataSetUp) {
        m_moov->Init(kTrackData, nullptr);
        m_dataSetUp = true;
    }
    return storeFrame(kTrackData, info);
}

int CMp4Packet::PackageEnd(const SGPackageParam*, Memory::CPacket*)
{
    CSGAutoMutexLock lock(m_lock);
    const bool noSeek = isNoSeekVariant(m_variant);
    if (!m_moov || !m_free || (!noSeek && !m_mdat)) {
        return kSGBadFrame;
    }
    m_buffer.Clear();
    const uint32_t movieSize = m_moov->CalcSize();
    const uint32_t reserved = m_free->GetSize();
    // The movie box goes into the reserve when it fits there whole, with a
    // smaller `free` before it filling the rest.
    const bool intoReserve = reserved >= 8 && reserved - 8 >= movieSize;
    uint64_t expected = movieSize;
    if (intoReserve) {
        m_free->Init(int32_t(reserved - movieSize - 8), nullptr);
        expected += m_free->GetSize();
        m_free->Write(&m_buffer);
        m_moviePosition = m_freePosition;
    } else {
        m_moviePosition = m_filePosition;
    }
    m_moov->Write(&m_buffer);
    if (m_buffer.Length() != expected) {
        return kSGNoMemory;
    }
    writeBlock(m_buffer.Data(), m_buffer.Length(), m_moviePosition, !intoReserve);
    if (!noSeek) {
        m_buffer.Clear();
        m_mdat->Write(&m_buffer);
        if (m_buffer.Length() != m_mdat->HeaderSize()) {
            return kSGNoMemory;
        }
        writeBlock(m_buffer.Data(), m_buffer.Length(), m_mediaDataPosition, false);
    }
    return kSGOk;
}

int CMp4Packet::GetSeekInfo(SGOutputInfo* info)
{
    if (!m_moov || !info) {
        return 0;
    }
    CSGAutoMutexLock lock(m_lock);
    m_buffer.Clear();
    const uint32_t movieSize = m_moov->CalcSize();
    m_moov->Write(&m_buffer);
    if (m_buffer.Length() != movieSize) {
        return 0;
    }
    info->data = m_buffer.Data();
    info->length = movieSize;
    info->offset_type = kSGOffsetFromStart;
    info->position = int32_t(uint32_t(m_filePosition));
    info->position64 = int64_t(m_filePosition);
    return int(movieSize);
}

bool CMp4Packet::IsSupported(const SGFrameInfo* info)
{
    if (!info) {
        return false;
    }
    switch (info->frame_type) {
    case kFrameVideo: return isVideoEncode(info->encode_type);
    case kFrameAudio: return info->encode_type == kEncodeAac || info->encode_type == kEncodeMpegAudio;
    case kFrameData: return true;
    default: return false;
    }
}

int CMp4Packet::GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoC, int(std::size(kVideoC)), kAudioC, int(std::size(kAudioC)), list, count,
                          __FILE__, __LINE__);
}

int CMp4Packet::GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoCPP, int(std::size(kVideoCPP)), kAudioCPP, int(std::size(kAudioCPP)), list,
                          count, __FILE__, __LINE__);
}

}  // namespace StreamPackage
}  // namespace Zolva
