#include "streampackage/avipacket/AviRiffWriter.h"

#include "streampackage/tool/AacConfig.h"
#include "streampackage/tool/ByteWriter.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/Package.h"

namespace Zolva {
namespace StreamPackage {

namespace {

constexpr int32_t kEncodeAac = 26;
constexpr int32_t kEncodeMjpeg = 3;
constexpr uint64_t kHeaderListOffset = 12;

bool isKeyFrame(int32_t subType)
{
    return subType == 0 || subType == 18 || subType == 20;
}

bool startsAdts(const SGFrameInfo& frame)
{
    return frame.frame_size >= 2 && frame.frame_pointer[0] == 0xFF && frame.frame_pointer[1] == 0xF1;
}

// "RIFF", size, form, then optionally "LIST", size, "movi".
void listHeader(uint8_t* out, uint32_t listId, uint64_t size, uint32_t form)
{
    writeLE32(out, listId);
    writeLE32(out + 4, uint32_t(size));
    writeLE32(out + 8, form);
}

}  // namespace

// ---- common part ----

AviRiffList::AviRiffList(AviWriteProc write, void* owner) : m_write(write), m_owner(owner) {}

void AviRiffList::write(const uint8_t* data, uint32_t length, uint64_t position)
{
    if (m_write) {
        m_write(data, length, uint32_t(position), uint32_t(position >> 32), m_owner);
    }
}

void AviRiffList::grow(uint64_t bytes)
{
    m_written += bytes;
    m_movieSize += bytes;
    m_riffLength += bytes;
    m_movieOffset += uint32_t(bytes);
}

int AviRiffList::writeChunk(const SGFrameInfo& frame)
{
    const bool video = frame.frame_type == 1;
    const uint8_t* data = frame.frame_pointer;
    uint32_t length = uint32_t(frame.frame_size);
    if (!video && frame.encode_type == kEncodeAac) {
        // The configuration in the stream header replaces the ADTS header;
        // the writer refuses AAC frames too short to have one.
        data += kAdtsHeaderSize;
        length -= uint32_t(kAdtsHeaderSize);
    }
    const uint32_t chunkId = video ? fourcc("00dc") : fourcc("01wb");
    const uint32_t pad = length & 1;
    uint8_t header[8];
    writeLE32(header, chunkId);
    writeLE32(header + 4, length);
    const uint8_t zero = 0;
    m_chunk.Clear();
    if (m_chunk.Write(header, sizeof(header)) != kSGOk || m_chunk.Write(data, length) != kSGOk ||
        (pad && m_chunk.Write(&zero, 1) != kSGOk)) {
        return kSGNoMemory;
    }
    write(m_chunk.Data(), uint32_t(m_chunk.Length()), m_start + m_written);

    // Every video frame that is not a key frame is a delta frame to a
    // player: a B frame flagged as key would be a seek target.
    const bool key = !video || isKeyFrame(frame.frame_sub_type);
    uint8_t entry[8];
    writeLE32(entry, m_movieOffset + 8);
    writeLE32(entry + 4, key ? length : length | 0x80000000u);
    (video ? m_videoIndex : m_audioIndex).AddEntry(entry);
    onChunk(chunkId, key, m_movieOffset, length);
    grow(8 + uint64_t(length) + pad);
    return kSGOk;
}

void AviRiffList::writeStdIndexes()
{
    m_videoIndexOffset = m_start + m_written;
    if (size_t n = m_videoIndex.Length()) {
        write(m_videoIndex.Data(), uint32_t(n), m_videoIndexOffset);
        grow(n);
    }
    m_audioIndexOffset = m_start + m_written;
    if (size_t n = m_audioIndex.Length()) {
        write(m_audioIndex.Data(), uint32_t(n), m_audioIndexOffset);
        grow(n);
    }
}

bool AviRiffList::SuperIndexEntry(int kind, AviSuperIndexEntry& entry) const
{
    const AviStdIndex& index = kind == 1 ? m_videoIndex : m_audioIndex;
    if (index.Entries() == 0) {
        return false;
    }
    entry.offset = kind == 1 ? m_videoIndexOffset : m_audioIndexOffset;
    entry.size = uint32_t(index.Length());
    entry.duration = index.Entries();
    return true;
}

// ---- first RIFF list ----

AviRiffWriter::AviRiffWriter(AviWriteProc write, void* owner) : AviRiffList(write, owner) {}

void AviRiffWriter::Begin()
{
    m_start = 0;
    m_movieOffset = 4;
    m_headerList.Begin(kHeaderListOffset, m_write, m_owner);
    m_riffLength = 12 + m_headerList.ListTotal() + 12;
    uint8_t header[12];
    listHeader(header, fourcc("RIFF"), m_riffLength - 8, fourcc("AVI "));
    write(header, sizeof(header), 0);
    m_written = 12;
    m_headerList.Write();
    m_written += m_headerList.ListTotal();
    m_movieListOffset = m_written;
    m_movieSize = 4;
    listHeader(header, fourcc("LIST"), m_movieSize, fourcc("movi"));
    write(header, sizeof(header), m_movieListOffset);
    m_written += 12;
    m_videoIndex.Start(1, m_movieListOffset + 8);
    m_audioIndex.Start(2, m_movieListOffset + 8);
    uint8_t legacy[8];
    writeLE32(legacy, fourcc("idx1"));
    writeLE32(legacy + 4, 0);
    m_legacyIndex.Clear();
    m_legacyIndex.Write(legacy, sizeof(legacy));
    m_legacyEntries = 0;
}

bool AviRiffWriter::AcceptFrame(const SGFrameInfo& frame)
{
    if (frame.frame_type == 1) {
        if (!m_headerList.HasVideo()) {
            // A file starts with a picture that decodes on its own.
            if (!isKeyFrame(frame.frame_sub_type) && frame.encode_type != kEncodeMjpeg) {
                return false;
            }
            m_headerList.SetupVideo(frame.encode_type, frame.width, frame.height, frame.frame_rate);
        }
        return true;
    }
    if (!m_headerList.HasVideo()) {
        return false;
    }
    if (!m_headerList.HasAudio()) {
        if (frame.encode_type == kEncodeAac) {
            if (!startsAdts(frame) ||
                !aacConfigFromAdts(frame.frame_pointer, size_t(frame.frame_size), m_aacConfig)) {
                return false;
            }
            m_aacConfigLength = 2;
        }
        m_headerList.SetupAudio(frame.encode_type, frame.channels, frame.bits_per_sample, frame.sample_rate,
                                m_aacConfig, uint16_t(m_aacConfigLength));
    }
    return m_headerList.HasAudio();
}

int AviRiffWriter::TakeFrame(const SGFrameInfo& frame)
{
    if (!AcceptFrame(frame)) {
        return kSGOk;
    }
    const int result = writeChunk(frame);
    if (result == kSGOk) {
        m_headerList.UpdateStatistics(frame);
    }
    return result;
}

void AviRiffWriter::onChunk(uint32_t chunkId, bool key, uint32_t movieOffset, uint32_t length)
{
    if (m_legacyIndex.Length() < 8) {
        return;  // the chunk header could not be stored: no entries either
    }
    uint8_t entry[16];
    writeLE32(entry, chunkId);
    writeLE32(entry + 4, key ? 0x10 : 0);  // AVIIF_KEYFRAME
    writeLE32(entry + 8, movieOffset);
    writeLE32(entry + 12, length);
    if (m_legacyIndex.Write(entry, sizeof(entry)) == kSGOk) {
        ++m_legacyEntries;
        writeLE32(m_legacyIndex.Data() + 4, 16 * m_legacyEntries);
    }
}

void AviRiffWriter::Close(uint64_t limit)
{
    if (!m_indexesWritten && m_riffLength > limit) {
        writeStdIndexes();
        m_indexesWritten = true;
    }
    if (!m_closed) {
        uint8_t empty[8];
        writeLE32(empty, fourcc("idx1"));
        writeLE32(empty + 4, 0);
        const bool stored = m_legacyIndex.Length() >= 8;
        const uint8_t* chunk = stored ? m_legacyIndex.Data() : empty;
        const uint32_t length = stored ? uint32_t(m_legacyIndex.Length()) : uint32_t(sizeof(empty));
        write(chunk, length, m_start + m_written);
        m_written += length;
        m_riffLength += length;
        m_closed = true;
    }
    writeHeaders();
}

void AviRiffWriter::writeHeaders()
{
    uint8_t header[12];
    listHeader(header, fourcc("RIFF"), m_riffLength - 8, fourcc("AVI "));
    write(header, sizeof(header), m_start);
    listHeader(header, fourcc("LIST"), m_movieSize, fourcc("movi"));
    write(header, sizeof(header), m_movieListOffset);
}

// ---- extension RIFF lists ----

AviExtensionRiff::AviExtensionRiff(AviWriteProc write, void* owner) : AviRiffList(write, owner) {}

void AviExtensionRiff::Open(uint64_t start)
{
    m_start = start;
    m_videoIndex.Start(1, start + 20);
    m_audioIndex.Start(2, start + 20);
    m_written = 24;
    m_riffLength = 24;
    m_movieSize = 4;
    m_movieOffset = 4;
    writeHeaders();
}

void AviExtensionRiff::Close()
{
    if (m_closed) {
        return;
    }
    writeStdIndexes();
    writeHeaders();
    m_closed = true;
}

void AviExtensionRiff::writeHeaders()
{
    uint8_t header[24];
    listHeader(header, fourcc("RIFF"), m_riffLength - 8, fourcc("AVIX"));
    listHeader(header + 12, fourcc("LIST"), m_movieSize, fourcc("movi"));
    write(header, sizeof(header), m_start);
}

}  // namespace StreamPackage
}  // namespace Zolva
