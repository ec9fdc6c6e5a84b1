// The RIFF lists of the AVI writer. AviRiffWriter writes the first one ("AVI ":
// header list, movie data, the legacy "idx1" index); AviExtensionRiff writes
// each further "AVIX" list of movie data. Both keep an OpenDML standard index
// per stream and hand every block, at its absolute file offset, to the AVI
// writer's positioned-write callback. They own their indexes and buffers,
// not the callback's writer.
#pragma once

#include <cstdint>

#include "streampackage/avipacket/AviHeaderList.h"
#include "streampackage/tool/AviStdIndex.h"
#include "streampackage/tool/SGBuffer.h"

namespace Zolva {
namespace StreamPackage {

struct SGFrameInfo;

// What one RIFF list has in common: its headers, its movie list and the two
// standard indexes of its chunks.
class AviRiffList
{
public:
    AviRiffList(AviWriteProc write, void* owner);
    virtual ~AviRiffList() = default;

    uint64_t RiffLength() const { return m_riffLength; }
    // The super-index entry of this list's "ix00" (kind 1) or "ix01" (kind 2);
    // false when that index has no entry.
    bool SuperIndexEntry(int kind, AviSuperIndexEntry& entry) const;

protected:
    // Writes the frame as one chunk at the end of the movie list and indexes
    // it. 0; 4 when the chunk cannot be assembled (nothing is written then).
    int writeChunk(const SGFrameInfo& frame);
    // Appends "ix00" and "ix01" to the movie list.
    void writeStdIndexes();
    void write(const uint8_t* data, uint32_t length, uint64_t position);
    // Called with each chunk written: (chunk id, key flag, movie offset, length).
    virtual void onChunk(uint32_t, bool, uint32_t, uint32_t) {}
    void grow(uint64_t bytes);

    AviWriteProc m_write;
    void* m_owner;
    uint64_t m_start = 0;         // file offset of "RIFF"
    uint64_t m_written = 0;       // bytes of this list written, from m_start
    uint64_t m_riffLength = 0;    // with the 8-byte RIFF header
    uint64_t m_movieSize = 4;     // movie list size, "movi" included
    uint32_t m_movieOffset = 4;   // next chunk, from the "movi" fourcc
    uint64_t m_videoIndexOffset = 0;
    uint64_t m_audioIndexOffset = 0;
    AviStdIndex m_videoIndex;
    AviStdIndex m_audioIndex;
    CSGBuffer m_chunk;
};

class AviRiffWriter : public AviRiffList
{
public:
    AviRiffWriter(AviWriteProc write, void* owner);

    // Writes the placeholders: RIFF header, header list, empty movie list.
    void Begin();
    // Sets a frame's stream up when it is the first usable one (video from a
    // key frame; audio after video, AAC from an ADTS header); false when the
    // frame's stream is not set up and the frame is to be dropped. The header
    // list is rewritten at the end, so this holds in every RIFF list.
    bool AcceptFrame(const SGFrameInfo& frame);
    // AcceptFrame, then the chunk and the statistics; 0 also for a frame it
    // drops, 4 as writeChunk.
    int TakeFrame(const SGFrameInfo& frame);
    // Ends the list: the standard indexes when it passed `limit` (once), the
    // "idx1" index (once), the final RIFF and movie list headers.
    void Close(uint64_t limit);

    AviHeaderList& HeaderList() { return m_headerList; }

private:
    void onChunk(uint32_t chunkId, bool key, uint32_t movieOffset, uint32_t length) override;
    void writeHeaders();

    uint8_t m_aacConfig[2] = {};
    int32_t m_aacConfigLength = 0;
    uint64_t m_movieListOffset = 0;
    bool m_indexesWritten = false;
    bool m_closed = false;
    AviHeaderList m_headerList;
    CSGBuffer m_legacyIndex;  // the whole "idx1" chunk, header rewritten per entry
    uint32_t m_legacyEntries = 0;
};

class AviExtensionRiff : public AviRiffList
{
public:
    AviExtensionRiff(AviWriteProc write, void* owner);

    // Starts the list at file offset `start`.
    void Open(uint64_t start);
    int TakeFrame(const SGFrameInfo& frame) { return writeChunk(frame); }
    // Appends the standard indexes and writes the final headers; later calls
    // do nothing.
    void Close();

private:
    void writeHeaders();

    bool m_closed = false;
};

}  // namespace StreamPackage
}  // namespace Zolva
