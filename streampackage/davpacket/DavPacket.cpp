#include "streampackage/davpacket/DavPacket.h"

#include <cstring>
#include <new>

#include "infra/memory/Packet.h"
#include "infra/utils/Crc32.h"
#include "streampackage/davpacket/ZvavFormat.h"
#include "streampackage/tool/Aes.h"
#include "streampackage/tool/ByteWriter.h"
#include "streampackage/tool/Checksum.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/PackTime.h"

namespace Zolva {
namespace StreamPackage {

namespace {

constexpr uint32_t kWorkBufferSize = 10240;

// Capacity lists: the same encode types in descriptor and in map codes.
const SGCapacityInfo kVideoC[] = {{4, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {12, 0, 0, 0, {}},
                                  {3, 0, 0, 0, {}}, {9, 0, 0, 0, {}}, {35, 0, 0, 0, {}}};
const SGCapacityInfo kAudioC[] = {{14, 0, 0, 0, {}}, {22, 0, 0, 0, {}}, {26, 0, 0, 0, {}},
                                  {31, 0, 0, 0, {}}, {7, 0, 0, 0, {}}};
const SGCapacityInfo kVideoCPP[] = {{2, 0, 0, 0, {}}, {1, 0, 0, 0, {}}, {5, 0, 0, 0, {}},
                                    {3, 0, 0, 0, {}}, {6, 0, 0, 0, {}}, {7, 0, 0, 0, {}}};
const SGCapacityInfo kAudioCPP[] = {{28, 0, 0, 0, {}}, {31, 0, 0, 0, {}}, {33, 0, 0, 0, {}},
                                    {38, 0, 0, 0, {}}, {21, 0, 0, 0, {}}};

template <size_t N>
constexpr int countOf(const SGCapacityInfo (&)[N])
{
    return int(N);
}

bool isKeySubType(int32_t subType)
{
    return subType == 0 || subType == 18 || subType == 20 || subType == 8;
}

uint8_t videoFrameTypeByte(const SGFrameInfo* info)
{
    if (info->encode_type == 3) {
        return kZvavFrameCodec3;
    }
    switch (info->frame_sub_type) {
    case 0: case 18: case 20: return kZvavFrameI;
    case 1: case 19: return kZvavFrameP;
    case 2: return kZvavFrameB;
    default: return kZvavFrameOther;
    }
}

uint8_t videoSubTypeByte(int32_t subType)
{
    if (subType == 18 || subType == 19) {
        return 1;
    }
    return subType == 20 ? 2 : 0;
}

}  // namespace

CDavPacket::CDavPacket(int32_t type, const SGCreateParam* param)
    : CPackage(type, param), m_baseTime(currentTime()), m_frameTime(m_baseTime)
{
}

CDavPacket::~CDavPacket()
{
    delete m_cipher;
    delete[] m_work;
}

int CDavPacket::Init()
{
    return kSGOk;
}

int CDavPacket::Reset()
{
    return kSGOk;
}

int CDavPacket::PackageBegin(const SGPackageParam* param, Memory::CPacket*)
{
    if (!param) {
        return kSGNullArg;
    }
    if (param->own_clock) {
        m_ownClock = 1;
    }
    if (param->resync_interval) {
        m_resyncInterval = param->resync_interval;
    }
    return kSGOk;
}

int CDavPacket::PackageEnd(const SGPackageParam*, Memory::CPacket*)
{
    return kSGOk;
}

int CDavPacket::SetExtensionData(const uint8_t*, int32_t)
{
    return kSGOk;
}

int CDavPacket::GetExtensionData(uint8_t**, int32_t*)
{
    return kSGOk;
}

bool CDavPacket::IsSupported(const SGFrameInfo* info)
{
    if (!info) {
        return false;
    }
    switch (info->frame_type) {
    case 1:
        switch (info->encode_type) {
        case 1: case 2: case 3: case 4: case 9: case 11: case 12: case 35: case 129:
            return true;
        default:
            return false;
        }
    case 2:
        return info->encode_type != 0;
    case 3:
        return true;
    default:
        return false;
    }
}

int CDavPacket::GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoC, countOf(kVideoC), kAudioC, countOf(kAudioC), list, count,
                          __FILE__, __LINE__);
}

int CDavPacket::GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, kVideoCPP, countOf(kVideoCPP), kAudioCPP, countOf(kAudioCPP), list,
                          count, __FILE__, __LINE__);
}

int CDavPacket::SetEncryptKey(int32_t kind, const uint8_t* key, int32_t keyLength)
{
    delete m_cipher;
    m_cipher = nullptr;
    if (key && keyLength) {
        if (kind != 0) {
            return kSGBadFrame;
        }
        m_cipher = new (std::nothrow) CAes;
        if (m_cipher && !m_cipher->SetKey(key, uint32_t(keyLength))) {
            delete m_cipher;
            m_cipher = nullptr;
        }
    }
    m_encryptKind = 0;
    if (!m_work) {
        m_work = new (std::nothrow) uint8_t[kWorkBufferSize];
        m_workCapacity = m_work ? kWorkBufferSize : 0;
    }
    return kSGOk;
}

int CDavPacket::InputData(SGFrameInfo* info)
{
    if (!info) {
        return kSGNullArg;
    }
    if (!IsSupported(info)) {
        return kSGRefused;
    }
    m_mode = Mode::OwnBuffer;
    m_packet = nullptr;
    m_output.Clear();
    return input(info);
}

int CDavPacket::InputData(SGFrameInfo* info, Memory::CPacket* packet)
{
    if (!info) {
        return kSGNullArg;
    }
    if (!IsSupported(info)) {
        return kSGRefused;
    }
    if (!packet || !packet->getBuffer()) {
        return kSGNullArg;
    }
    m_mode = Mode::Packet;
    m_packet = packet;
    m_destination = packet->getBuffer();
    std::memset(m_header, 0, sizeof(m_header));
    int result = input(info);
    // The packet holds exactly the frame, or nothing when none was written.
    packet->resize(m_totalLength);
    m_packet = nullptr;
    return result;
}

int CDavPacket::input(SGFrameInfo* info)
{
    m_totalLength = 0;
    switch (info->frame_type) {
    case 1: return PackVideo(info);
    case 2: return PackAudio(info);
    case 3: return kSGOk;  // accepted, nothing to carry
    default: return kSGBadFrame;
    }
}

void CDavPacket::startHeader(uint8_t frameTypeByte, uint8_t subTypeByte, const SGFrameInfo* info)
{
    std::memset(m_header, 0, sizeof(m_header));
    std::memset(m_trailer, 0, sizeof(m_trailer));
    std::memcpy(m_header, kZvavMagic, 4);
    m_header[4] = frameTypeByte;
    m_header[5] = subTypeByte;
    m_header[6] = 1;
    m_header[7] = 0;
    BuildExtensions(info);
    m_header[22] = uint8_t(m_extensionLength);
}

int CDavPacket::PackVideo(SGFrameInfo* info)
{
    if (!info->frame_pointer || info->frame_size <= 0) {
        return kSGBadFrame;
    }
    if (isKeySubType(info->frame_sub_type)) {
        m_video.valid = true;
        m_video.encodeType = info->encode_type;
        m_video.deinterlace = info->deinterlace;
        m_video.width = info->width;
        m_video.height = info->height;
        m_video.frameRate = info->frame_rate;
    }
    if (!m_video.valid) {
        return kSGBadFrame;  // nothing decodable before the first key frame
    }

    EncryptBody(info);
    startHeader(videoFrameTypeByte(info), videoSubTypeByte(info->frame_sub_type), info);

    if (info->sequence != 0) {
        m_videoCounter = info->sequence;
        if (m_resyncMark == 1) {
            m_resyncMark = info->sequence;
        }
    }
    uint32_t sequence = m_videoCounter;

    uint16_t stamp = 0;
    if (info->timestamp != 0) {
        stamp = uint16_t(info->timestamp);
    } else if (m_video.frameRate != 0) {
        // 64 bits: counter x 1000 leaves 32 bits after two days at 25 fps.
        uint64_t ms = uint64_t(m_videoCounter - 1) * 1000u / uint32_t(m_video.frameRate);
        stamp = uint16_t(ms);
        m_lastStamp = stamp;
    }

    int result = finishFrame(info, sequence, videoDateTime(info), stamp);
    if (result == kSGOk) {
        ++m_videoCounter;
    }
    return result;
}

uint32_t CDavPacket::videoDateTime(const SGFrameInfo* info)
{
    if (!m_ownClock && info->frame_time != 0) {
        return packDateTime(info->frame_time);
    }
    uint32_t rate = uint32_t(m_video.frameRate);
    if (!m_ownClock && info->timestamp != 0) {
        m_frameTime = m_baseTime + info->timestamp / 1000u;
    } else if (rate != 0) {
        uint64_t period = uint64_t(rate) * m_resyncInterval;
        if (period != 0 && m_videoCounter % period == 0) {
            m_baseTime = currentTime();
            m_resyncMark = m_videoCounter;
        }
        m_frameTime = m_baseTime + uint32_t(m_videoCounter - m_resyncMark + 1) / rate;
    }
    return packDateTime(m_frameTime);
}

int CDavPacket::PackAudio(SGFrameInfo* info)
{
    if (!info->frame_pointer || info->frame_size <= 0) {
        return kSGBadFrame;
    }
    m_audio.valid = true;
    m_audio.encodeType = info->encode_type;
    m_audio.channels = info->channels;
    m_audio.sampleRate = info->sample_rate;
    m_audio.bitsPerSample = info->bits_per_sample;
    m_audio.bitRate = info->bit_rate;

    EncryptBody(info);
    startHeader(kZvavFrameAudio, 0, info);

    uint16_t stamp = info->timestamp != 0 ? uint16_t(info->timestamp) : m_lastStamp;
    uint32_t sequence = info->sequence != 0 ? info->sequence : m_audioCounter;
    uint32_t dateTime = (!m_ownClock && info->frame_time != 0) ? packDateTime(info->frame_time)
                                                               : packDateTime(m_frameTime);
    int result = finishFrame(info, sequence, dateTime, stamp);
    if (result == kSGOk) {
        m_audioCounter = sequence + 1;
    }
    return result;
}

bool CDavPacket::appendRecord(const uint8_t* record, size_t length)
{
    // Header byte 22 counts the records: what would pass 255 is left out.
    if (length > kZvavMaxExtension - m_extensionLength) {
        return false;
    }
    std::memcpy(m_extension + m_extensionLength, record, length);
    m_extensionLength += length;
    return true;
}

void CDavPacket::BuildExtensions(const SGFrameInfo* info)
{
    m_extensionLength = 0;
    std::memset(m_extension, 0, sizeof(m_extension));
    int32_t sub = info->frame_sub_type;

    if (info->frame_type == 1 &&
        (info->encode_type == 3 || sub == 0 || sub == 18 || sub == 19 || sub == 20)) {
        const VideoInfo& v = m_video;
        uint8_t field = uint8_t(2 - v.deinterlace);
        if (v.width % 8 == 0 && v.height % 8 == 0 && v.width < 2048 && v.height < 2048) {
            uint8_t r[4] = {kZvavTagPictureSize, field, uint8_t(v.width / 8), uint8_t(v.height / 8)};
            appendRecord(r, sizeof(r));
        } else {
            uint8_t r[8] = {kZvavTagLargePicture, field, 0, 0};
            writeLE16(r + 4, uint16_t(v.width));
            writeLE16(r + 6, uint16_t(v.height));
            appendRecord(r, sizeof(r));
        }
        uint8_t codec[4] = {kZvavTagVideoCodec, 0, zvavVideoCodecCode(v.encodeType),
                            uint8_t(v.frameRate)};
        appendRecord(codec, sizeof(codec));
    }

    if (info->frame_type == 2) {
        const AudioInfo& a = m_audio;
        uint8_t rateIndex = zvavSampleRateIndex(a.sampleRate);
        uint8_t r[4] = {kZvavTagAudio, uint8_t(a.channels), uint8_t(a.encodeType), rateIndex};
        appendRecord(r, sizeof(r));
        if (a.bitRate != 0) {
            uint8_t x[8] = {kZvavTagAudioEx,     8, uint8_t(a.channels), uint8_t(a.encodeType),
                            rateIndex, zvavBitRateIndex(a.bitRate), 0, 0};
            appendRecord(x, sizeof(x));
        }
    }

    uint8_t check[8] = {kZvavTagCheck};
    writeLE32(check + 1, Utils::crc32(info->frame_pointer, size_t(info->frame_size)));
    check[7] = kZvavCheckCrc32;
    appendRecord(check, sizeof(check));

    if (m_encrypted) {
        uint8_t r[8] = {kZvavTagEncryption, uint8_t(m_encryptKind)};
        writeLE16(r + 2, m_encryptOffset);
        writeLE32(r + 4, m_encryptLength);
        appendRecord(r, sizeof(r));
    }

    if (info->slice_flag && info->block_table && info->n_slice > 0 && info->m_slice > 0) {
        uint64_t blocks = uint64_t(info->n_slice) * uint64_t(info->m_slice);
        uint64_t length = 8 + 16 * blocks;
        // Checked first: only a grid that fits is read from the table.
        if (length <= kZvavMaxExtension - m_extensionLength) {
            uint8_t r[kZvavMaxExtension] = {kZvavTagSliceGrid, uint8_t(info->n_slice),
                                            uint8_t(info->m_slice)};
            writeLE16(r + 3, uint16_t(m_video.width));
            writeLE16(r + 5, uint16_t(m_video.height));
            uint8_t* e = r + 8;
            for (uint64_t i = 0; i < blocks; ++i, e += 16) {
                const SGBlockEntry& b = info->block_table[i];
                writeLE16(e + 0, uint16_t(b.left));
                writeLE16(e + 2, uint16_t(b.top));
                writeLE16(e + 4, uint16_t(b.right));
                writeLE16(e + 6, uint16_t(b.bottom));
                writeLE32(e + 8, uint32_t(b.data_offset));
                writeLE32(e + 12, 0);
            }
            appendRecord(r, size_t(length));
        }
    }

    if (info->rotation_angle != 0 && sub == 0) {
        uint8_t r[4] = {kZvavTagRotation, uint8_t(info->rotation_angle), 0, 0};
        appendRecord(r, sizeof(r));
    }
    if (info->tp_company_type != 0) {
        uint8_t r[8] = {kZvavTagForeignStream, 0};
        writeLE16(r + 2, info->tp_company_type);
        writeLE16(r + 4, info->tp_stream_header_len);
        appendRecord(r, sizeof(r));
    }
    if (info->ma_total_channels > 1) {
        uint8_t r[4] = {kZvavTagMultiChannel, info->ma_total_channels, info->ma_cur_channel, 0};
        appendRecord(r, sizeof(r));
    }
    if (info->svc_all_levels != 0) {
        uint8_t r[4] = {kZvavTagSvc, info->svc_all_levels, info->svc_level_order, 0};
        appendRecord(r, sizeof(r));
    }
}

void CDavPacket::EncryptBody(SGFrameInfo* info)
{
    m_encrypted = false;
    if (!m_cipher) {
        return;
    }
    uint32_t size = uint32_t(info->frame_size);
    uint32_t offset = info->encrypt_offset;
    if (offset >= size) {
        return;
    }
    uint32_t length = info->encrypt_length < size - offset ? info->encrypt_length : size - offset;
    if (length < 16) {
        return;
    }
    uint8_t* range = info->frame_pointer + offset;
    uint8_t* scratch = m_work;
    uint32_t capacity = m_workCapacity;
    uint8_t* temporary = nullptr;
    if (!m_work || length >= m_workCapacity) {
        temporary = new (std::nothrow) uint8_t[length];
        if (!temporary) {
            return;
        }
        scratch = temporary;
        capacity = length;
    }
    if (m_cipher->Encrypt(range, length, scratch, &capacity)) {
        std::memcpy(range, scratch, capacity);  // whole blocks; a short tail stays plain
        m_encrypted = true;
        m_encryptOffset = uint16_t(offset);
        m_encryptLength = length;
    }
    delete[] temporary;
}

int CDavPacket::finishFrame(const SGFrameInfo* info, uint32_t sequence, uint32_t dateTime, uint16_t stamp)
{
    m_totalLength = uint32_t(info->frame_size) + uint32_t(m_extensionLength) + kZvavOverhead;
    writeLE32(m_header + 8, sequence);
    writeLE32(m_header + 12, m_totalLength);
    writeLE32(m_header + 16, dateTime);
    writeLE16(m_header + 20, stamp);
    std::memcpy(m_trailer, kZvavTrailerMagic, 4);
    writeLE32(m_trailer + 4, m_totalLength);
    m_body = info->frame_pointer;
    m_bodyLength = uint32_t(info->frame_size);
    return WriteFrame();
}

int CDavPacket::WriteFrame()
{
    m_header[23] = byteSum8(m_header, 23);
    if (m_mode == Mode::OwnBuffer) {
        if (m_output.Write(m_header, sizeof(m_header)) != kSGOk ||
            m_output.Write(m_extension, m_extensionLength) != kSGOk ||
            m_output.Write(m_body, m_bodyLength) != kSGOk ||
            m_output.Write(m_trailer, sizeof(m_trailer)) != kSGOk) {
            m_output.Clear();
            m_totalLength = 0;
            return kSGNoMemory;
        }
        m_destination = m_output.Data();
    } else {
        // The caller sized the packet; a frame it cannot hold is refused whole
        // rather than written past its buffer.
        if (!m_packet || m_packet->capacity() < m_totalLength) {
            m_totalLength = 0;
            return kSGNoMemory;
        }
        m_destination = m_packet->getBuffer();
        std::memcpy(m_destination, m_header, sizeof(m_header));
        std::memcpy(m_destination + kZvavHeaderSize, m_extension, m_extensionLength);
        std::memcpy(m_destination + kZvavHeaderSize + m_extensionLength, m_body, m_bodyLength);
        std::memcpy(m_destination + m_totalLength - kZvavTrailerSize, m_trailer, sizeof(m_trailer));
    }

    SGOutputInfo out = {};
    out.data = m_destination;
    out.length = m_totalLength;
    out.offset_type = kSGOffsetAppend;
    out.position = 0;
    out.position64 = 0;
    deliver(out);
    return kSGOk;
}

}  // namespace StreamPackage
}  // namespace Zolva
