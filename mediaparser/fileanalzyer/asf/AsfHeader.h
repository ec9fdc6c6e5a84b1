// The container layer of ASF files as the ASF analyzer needs it: the Header
// Object with its File Properties and Stream Properties objects (one video
// and one audio stream, their parameters and codec data, the packet size),
// and the Data Object, walked packet by packet and cut into payloads that a
// listener receives one by one. Payload data is only skipped here; the
// analyzer reads it later by its file offset.
//
// Every size read from the file is kept inside the object, packet or file
// it belongs to. One thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace Zolva {
namespace StreamParser {

class CPosFileReader;
struct SP_FRAME_INFO;

// Object and stream-type GUIDs as they are stored.
extern const uint8_t kAsfHeaderGuid[16];
extern const uint8_t kAsfFilePropertiesGuid[16];
extern const uint8_t kAsfStreamPropertiesGuid[16];
extern const uint8_t kAsfVideoMediaGuid[16];
extern const uint8_t kAsfAudioMediaGuid[16];
extern const uint8_t kAsfDataGuid[16];

struct ASF_PAYLOAD_INFO {
    int64_t dataOffset = 0; // file position of the payload's first data byte
    uint32_t presentationTime = 0; // milliseconds
    uint32_t mediaObjectNumber = 0;
    uint32_t offsetIntoMediaObject = 0;
    uint32_t nReplicatedDataLen = 0;
    uint32_t payloadLength = 0;
    uint32_t streamNumber = 0;
    uint32_t keyFrame = 0;
    uint32_t reserved = 0;
};

class CASFHeader {
public:
    static constexpr int kFilePropertiesKept = 104;
    static constexpr int kVideoKept = 51;
    static constexpr int kAudioKept = 18;

    // Reads the Header Object at the reader's position into memory and
    // parses it; the reader then stands behind it. A size the file cannot
    // hold is not read (the data object search then fails). 0, or 13 for a
    // missing reader or no memory.
    int ReadHeaderObject(CPosFileReader* reader);
    // The object's size, or -1 when the bytes are no Header Object or it is
    // longer than `length`.
    int64_t ParseHeaderObjects(const uint8_t* bytes, int64_t length);

    uint32_t packetSize() const;
    uint32_t videoStreamNumber() const { return m_videoStream; }
    uint32_t audioStreamNumber() const { return m_audioStream; }
    const uint8_t* videoCodecData() const { return m_videoCodecData.empty() ? nullptr : m_videoCodecData.data(); }
    int videoCodecDataLength() const { return int(m_videoCodecData.size()); }
    const uint8_t* audioCodecData() const { return m_audioCodecData.empty() ? nullptr : m_audioCodecData.data(); }
    int audioCodecDataLength() const { return int(m_audioCodecData.size()); }
    int32_t videoCodec() const { return m_videoCodec; }
    int32_t audioEncodeType() const;

    void FillAudioInfo(SP_FRAME_INFO& frame) const;
    void FillVideoInfo(SP_FRAME_INFO& frame) const;

    // The codec number of a compression code (upper-cased first); 0 when
    // it is none of the known ones.
    static int32_t codecOfCompression(const uint8_t* code);

private:
    void readStreamProperties(const uint8_t* object, uint32_t size);

    uint8_t m_fileProperties[kFilePropertiesKept] = {};
    uint8_t m_video[kVideoKept] = {};
    uint8_t m_audio[kAudioKept] = {};
    int32_t m_videoCodec = 0;
    uint32_t m_videoStream = 0;
    uint32_t m_audioStream = 0;
    std::vector<uint8_t> m_videoCodecData;
    std::vector<uint8_t> m_audioCodecData;
};

class IASFDataObjectListener {
public:
    virtual ~IASFDataObjectListener() = default;
    virtual int OnPayload(const ASF_PAYLOAD_INFO& payload) = 0;
};

// The payload headers of one data packet; the reader stands on the packet's
// payload area and is left behind the last payload.
class CDataPacketsParserBase {
public:
    struct Packet {
        int64_t start = 0;          // file position of the packet
        int64_t end = 0;            // start + packet size
        uint8_t propertyFlags = 0;
        uint32_t packetSize = 0;
        int parsingInfoLength = 0;
        uint32_t padding = 0;
        int errorCorrectionBytes = 0;
    };
    // kCompressed: a compressed payload ends the packet's walk (those in
    // front of it stand); kDamaged: a length outside the packet drops it.
    enum Result { kWhole, kCompressed, kDamaged };
    virtual ~CDataPacketsParserBase() = default;
    virtual Result ParsePayloads(std::vector<ASF_PAYLOAD_INFO>& out, CPosFileReader& reader, const Packet& packet) = 0;
};

class CSinglePayloadParser : public CDataPacketsParserBase {
public:
    Result ParsePayloads(std::vector<ASF_PAYLOAD_INFO>& out, CPosFileReader& reader, const Packet& packet) override;
};

class CMultiPayloadParser : public CDataPacketsParserBase {
public:
    Result ParsePayloads(std::vector<ASF_PAYLOAD_INFO>& out, CPosFileReader& reader, const Packet& packet) override;
};

class CASFDataObject {
public:
    static constexpr int kDataObjectHeader = 50;

    void setListener(IASFDataObjectListener* listener) { m_listener = listener; }
    // Walks the packets behind the Data Object header at the reader's
    // position; the walk ends at the announced count, at the end of the
    // file or at stop(). 9 when no Data Object is there, else 0; the reader
    // then stands at the end of the file.
    int ParseDataObject(CPosFileReader* reader, uint32_t packetSize);
    void stop() { m_stop.store(true); }

private:
    void ParsePacket(CPosFileReader& reader, uint32_t packetSize);

    std::atomic<bool> m_stop{false};
    IASFDataObjectListener* m_listener = nullptr;
};

} // namespace StreamParser
} // namespace Zolva
