#include "mediaparser/fileanalzyer/asf/AsfHeader.h"

#include <cstring>
#include <memory>
#include <new>

#include "mediaparser/fileanalzyer/IFileAnalzyer.h"
#include "mediaparser/fileanalzyer/PosFileReader.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"
#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace StreamParser {

// GUIDs as stored (first three groups little-endian).
const uint8_t kAsfHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                    0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const uint8_t kAsfFilePropertiesGuid[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                            0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const uint8_t kAsfStreamPropertiesGuid[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                              0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const uint8_t kAsfVideoMediaGuid[16] = {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11,
                                        0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
const uint8_t kAsfAudioMediaGuid[16] = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                                        0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
const uint8_t kAsfDataGuid[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                  0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

namespace {

constexpr int kHeaderObjectFixed = 30;
constexpr int kChildHeader = 24;
constexpr int kStreamPropertiesFixed = 78;

// A field of length type 0..3: 0, 1, 2 or 4 bytes.
int fieldSize(int lengthType)
{
    static const int kSizes[4] = {0, 1, 2, 4};
    return kSizes[lengthType & 3];
}

uint32_t readField(CPosFileReader& r, int lengthType)
{
    uint8_t b[4] = {};
    const int n = fieldSize(lengthType);
    if (n > 0)
        r.Read(b, n);
    return readLE32(b);
}

// Stream byte, media object number, offset and replicated data of one
// payload; the reader is left on what follows the replicated data. False
// for a compressed payload (replicated length 1), which is not read.
bool readPayloadHeader(CPosFileReader& r, uint8_t propertyFlags, ASF_PAYLOAD_INFO& p)
{
    const uint8_t stream = r.ReadUInt8();
    p.streamNumber = stream & 0x7F;
    p.keyFrame = stream >> 7;
    p.mediaObjectNumber = readField(r, propertyFlags >> 4);
    p.offsetIntoMediaObject = readField(r, propertyFlags >> 2);
    p.nReplicatedDataLen = readField(r, propertyFlags);
    if (p.nReplicatedDataLen == 1)
        return false;
    const int64_t replicated = r.Position();
    uint8_t rep[8] = {};
    r.Read(rep, 8);
    p.presentationTime = readLE32(rep + 4);
    r.Seek(replicated + p.nReplicatedDataLen);
    return true;
}

} // namespace

int32_t CASFHeader::codecOfCompression(const uint8_t* code)
{
    char c[4];
    memcpy(c, code, 4);
    toUpperAscii(c, 4);
    static const struct {
        const char* code;
        int32_t codec;
    } kCodes[] = {
        {"X264", 4}, {"H264", 4}, {"MP4S", 1}, {"M4S2", 1}, {"MCM4", 1},  {"MP43", 39}, {"MP42", 38},
        {"WMV1", 40}, {"WMV2", 41}, {"HKH4", 130}, {"N264", 131}, {"MJPG", 3}, {"H265", 12},
    };
    for (const auto& k : kCodes) {
        if (memcmp(c, k.code, 4) == 0)
            return k.codec;
    }
    return 0;
}

int CASFHeader::ReadHeaderObject(CPosFileReader* reader)
{
    if (!reader)
        return kSPNoMemory;
    uint8_t fixed[kHeaderObjectFixed];
    const int64_t start = reader->Position();
    const int64_t got = reader->Read(fixed, kHeaderObjectFixed);
    reader->Seek(start);
    if (got < kHeaderObjectFixed || memcmp(fixed, kAsfHeaderGuid, 16) != 0)
        return kSPOk;
    // Only what the file can hold is allocated, and never more than a
    // reader keeps pending.
    const uint32_t size = readLE32(fixed + 16);
    if (size < uint32_t(kHeaderObjectFixed) || int64_t(size) > reader->FileSize() - start ||
        size > uint32_t(CStreamParseBase::kMaxPendingFrame))
        return kSPOk;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size]);
    if (!bytes)
        return kSPNoMemory;
    const int64_t read = reader->Read(bytes.get(), size);
    if (read == int64_t(size))
        ParseHeaderObjects(bytes.get(), read);
    else
        reader->Seek(start);
    return kSPOk;
}

int64_t CASFHeader::ParseHeaderObjects(const uint8_t* bytes, int64_t length)
{
    if (!bytes || length < kHeaderObjectFixed || memcmp(bytes, kAsfHeaderGuid, 16) != 0)
        return -1;
    const uint32_t size = readLE32(bytes + 16);
    if (int64_t(size) > length)
        return -1;
    int64_t off = kHeaderObjectFixed;
    while (off + kChildHeader <= int64_t(size)) {
        const uint8_t* child = bytes + off;
        // A child too small to hold its own header, or reaching past the
        // header, ends the walk: nothing behind it can be trusted.
        const uint64_t childSize = readLE32(child + 16);
        if (childSize < uint64_t(kChildHeader) || off + int64_t(childSize) > int64_t(size))
            break;
        if (memcmp(child, kAsfStreamPropertiesGuid, 16) == 0)
            readStreamProperties(child, uint32_t(childSize));
        else if (memcmp(child, kAsfFilePropertiesGuid, 16) == 0 && childSize >= uint64_t(kFilePropertiesKept))
            memcpy(m_fileProperties, child, kFilePropertiesKept);
        off += int64_t(childSize);
    }
    return size;
}

void CASFHeader::readStreamProperties(const uint8_t* o, uint32_t size)
{
    if (size < uint32_t(kStreamPropertiesFixed))
        return;
    const uint32_t typeLength = readLE32(o + 64);
    const uint32_t errorLength = readLE32(o + 68);
    // Both data areas must lie inside the object.
    if (uint64_t(kStreamPropertiesFixed) + typeLength + errorLength > size)
        return;
    const uint8_t* ts = o + kStreamPropertiesFixed;
    const uint32_t stream = readLE16(o + 72) & 0x7F;
    if (memcmp(o + 24, kAsfVideoMediaGuid, 16) == 0) {
        memset(m_video, 0, sizeof m_video);
        memcpy(m_video, ts, typeLength < uint32_t(kVideoKept) ? typeLength : uint32_t(kVideoKept));
        m_videoCodec = codecOfCompression(m_video + 27);
        m_videoStream = stream;
        if (typeLength > uint32_t(kVideoKept) && m_videoCodecData.empty())
            m_videoCodecData.assign(ts + kVideoKept, ts + typeLength);
    } else if (memcmp(o + 24, kAsfAudioMediaGuid, 16) == 0) {
        m_audioCodecData.clear();
        memset(m_audio, 0, sizeof m_audio);
        memcpy(m_audio, ts, typeLength < uint32_t(kAudioKept) ? typeLength : uint32_t(kAudioKept));
        m_audioStream = stream;
        uint32_t extra = readLE16(m_audio + 16);
        if (typeLength < uint32_t(kAudioKept))
            extra = 0;
        else if (extra > typeLength - kAudioKept)
            extra = typeLength - kAudioKept;
        // The configuration follows the wave header; a writer may pad the
        // type-specific data behind it (ffmpeg does to an even length).
        if (extra > 0)
            m_audioCodecData.assign(ts + kAudioKept, ts + kAudioKept + extra);
    }
}

uint32_t CASFHeader::packetSize() const
{
    return readLE32(m_fileProperties + 92);
}

int32_t CASFHeader::audioEncodeType() const
{
    return waveFormatToEncodeType(readLE16(m_audio));
}

void CASFHeader::FillAudioInfo(SP_FRAME_INFO& f) const
{
    f.channels = readLE16(m_audio + 2);
    f.samplespersec = int32_t(readLE32(m_audio + 4));
    f.bitspersec = readLE32(m_audio + 8) * 8;
    f.bitspersample = 16;
    f.encodetype = audioEncodeType();
}

void CASFHeader::FillVideoInfo(SP_FRAME_INFO& f) const
{
    f.width = int32_t(readLE32(m_video + 15));
    f.height = int32_t(readLE32(m_video + 19));
    f.encodetype = m_videoCodec;
}

int CASFDataObject::ParseDataObject(CPosFileReader* reader, uint32_t packetSize)
{
    if (!reader)
        return kSPFormatError;
    uint8_t head[kDataObjectHeader];
    if (reader->Read(head, kDataObjectHeader) != kDataObjectHeader || memcmp(head, kAsfDataGuid, 16) != 0)
        return kSPFormatError;
    const uint64_t total = uint64_t(readLE32(head + 40)) | uint64_t(readLE32(head + 44)) << 32;
    const int64_t fileSize = reader->FileSize();
    // The count comes from the file: the walk also ends where the file does.
    for (uint64_t i = 0; i < total && !m_stop.load() && reader->Position() < fileSize; ++i)
        ParsePacket(*reader, packetSize);
    reader->SeekToEnd();
    return kSPOk;
}

void CASFDataObject::ParsePacket(CPosFileReader& r, uint32_t packetSize)
{
    CDataPacketsParserBase::Packet packet;
    packet.start = r.Position();
    packet.end = packet.start + packetSize;
    packet.packetSize = packetSize;
    uint8_t flags = r.ReadUInt8();
    if (flags & 0x80) {
        if ((flags & 0x60) != 0) {
            packet.errorCorrectionBytes = 1;
        } else {
            const int length = flags & 0x0F;
            r.Skip(length);
            packet.errorCorrectionBytes = 1 + length;
        }
        flags = r.ReadUInt8();
    }
    packet.propertyFlags = r.ReadUInt8();
    readField(r, flags >> 5);                  // packet length: not used
    readField(r, flags >> 1);                  // sequence
    packet.padding = readField(r, flags >> 3);
    uint8_t sendAndDuration[6];
    r.Read(sendAndDuration, 6);
    packet.parsingInfoLength = 2 + fieldSize(flags >> 5) + fieldSize(flags >> 1) + fieldSize(flags >> 3) + 6;

    std::vector<ASF_PAYLOAD_INFO> payloads;
    CSinglePayloadParser single;
    CMultiPayloadParser multiple;
    CDataPacketsParserBase& parser = (flags & 1) ? static_cast<CDataPacketsParserBase&>(multiple) : single;
    const auto result = parser.ParsePayloads(payloads, r, packet);
    // A damaged packet gives nothing; a compressed payload is not read but
    // those in front of it are.
    if (result == CDataPacketsParserBase::kDamaged)
        payloads.clear();
    for (const ASF_PAYLOAD_INFO& p : payloads) {
        if (m_listener)
            m_listener->OnPayload(p);
    }
    if (result == CDataPacketsParserBase::kWhole) {
        r.Skip(packet.padding);
        return;
    }
    // The rest of the packet cannot be walked: the next one starts where
    // the packet size says.
    r.Seek(packet.end > r.Position() ? packet.end : r.Position());
}

CDataPacketsParserBase::Result CSinglePayloadParser::ParsePayloads(std::vector<ASF_PAYLOAD_INFO>& out, CPosFileReader& r, const Packet& packet)
{
    const uint8_t pf = packet.propertyFlags;
    ASF_PAYLOAD_INFO p;
    const int headerLength = 1 + fieldSize(pf >> 4) + fieldSize(pf >> 2) + fieldSize(pf);
    if (!readPayloadHeader(r, pf, p))
        return kCompressed;
    const int64_t length = int64_t(packet.packetSize) - packet.parsingInfoLength - int64_t(packet.padding) -
                           headerLength - int64_t(p.nReplicatedDataLen) - packet.errorCorrectionBytes;
    p.dataOffset = r.Position();
    if (length < 0 || p.dataOffset + length > packet.end)
        return kDamaged;
    p.payloadLength = uint32_t(length);
    out.push_back(p);
    r.Skip(length);
    return kWhole;
}

CDataPacketsParserBase::Result CMultiPayloadParser::ParsePayloads(std::vector<ASF_PAYLOAD_INFO>& out, CPosFileReader& r, const Packet& packet)
{
    const uint8_t pf = packet.propertyFlags;
    const uint8_t flags = r.ReadUInt8();
    const int count = flags & 0x3F;
    for (int k = 0; k < count; ++k) {
        ASF_PAYLOAD_INFO p;
        if (!readPayloadHeader(r, pf, p))
            return kCompressed;
        p.payloadLength = readField(r, flags >> 6);
        p.dataOffset = r.Position();
        if (p.dataOffset + int64_t(p.payloadLength) > packet.end)
            return kDamaged;
        out.push_back(p);
        r.Skip(p.payloadLength);
    }
    return kWhole;
}

} // namespace StreamParser
} // namespace Zolva
