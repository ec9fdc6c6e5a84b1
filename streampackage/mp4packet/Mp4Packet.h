// CMp4Packet: the ISO base media file writer (MP4, 3GP, QuickTime MOV, their
// 64-bit forms and MP4 without seeking). Each frame becomes one sample,
// written at once at its file offset; the index lives in a box tree that is
// written as the movie box when the file ends.
//
// Owns the box tree and its output buffer; borrows the frame bytes. Every
// block goes out through the positioned write with its absolute offset.
// PackageBegin, InputData, PackageEnd and GetSeekInfo hold the writer's lock;
// Init and Reset must not run beside them.
#pragma once

#include <cstdint>

#include "streampackage/tool/Package.h"
#include "streampackage/tool/SGBuffer.h"
#include "streampackage/tool/SGMutex.h"

namespace Zolva {
namespace StreamPackage {

class CBox_ftyp;
class CBox_free;
class CBox_moov;
class CBox_mdat;
struct Mp4Sample;

class CMp4Packet : public CPackage
{
public:
    // Writer type codes of the file keywords.
    static constexpr int32_t kTypeMp4 = 0;
    static constexpr int32_t kTypeMov = 6;
    static constexpr int32_t kType3gp = 7;
    static constexpr int32_t kTypeMp4NoSeek = 12;
    static constexpr int32_t kTypeMp464 = 14;
    static constexpr int32_t kTypeMov64 = 15;

    explicit CMp4Packet(int32_t type = kTypeMp4, const SGCreateParam* param = nullptr);
    ~CMp4Packet() override;
    CMp4Packet(const CMp4Packet&) = delete;
    CMp4Packet& operator=(const CMp4Packet&) = delete;

    // Builds the file-level boxes for the type's variant; 4 when memory runs out.
    int Init() override;
    // Drops the boxes; the next file starts again at offset 0 with Init.
    int Reset() override;
    // File type box, `free` (holding the record's reserve_size zero bytes)
    // and, except without seeking, the media data header. 3 without boxes.
    int PackageBegin(const SGPackageParam* param, Memory::CPacket* packet) override;
    // One frame: 0 (also for frames the file has no place for, which are
    // dropped), 3 bad frame, 5 refused by IsSupported, 4 when the frame cannot
    // be buffered or indexed, or would carry the media data or a chunk offset
    // of a 32-bit file past 4 GiB.
    int InputData(SGFrameInfo* info) override;
    // The movie box (into the reserve when it fits) and the final media
    // data size. 3 without boxes, 4 when the movie box cannot be built.
    int PackageEnd(const SGPackageParam* param, Memory::CPacket* packet) override;
    // The movie box as it stands and the offset it would go to; its length,
    // or 0 before Init. The bytes stay valid until the next writing call.
    int GetSeekInfo(SGOutputInfo* info) override;
    bool IsSupported(const SGFrameInfo* info) override;
    int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count) override;
    int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count) override;

    // Tests only: moves the offset of the next block, as if that many bytes
    // had been written.
    void SetFilePositionForTest(uint64_t position) { m_filePosition = position; }

private:
    int packVideo(const SGFrameInfo& info);
    int packAudio(const SGFrameInfo& info);
    int packData(const SGFrameInfo& info);
    // Makes the output buffer hold at least `n` bytes; its contents go.
    bool bufferRoom(size_t n);
    // Whether a sample of `size` bytes at `offset` keeps a 32-bit file
    // describable.
    bool fitsFile(uint64_t offset, uint64_t size) const;
    // Indexes the sample and writes it at the file position. With
    // `copy` its bytes are copied into the block first, else they already lie
    // there behind the room for a media data header.
    int storeSample(int32_t trackType, Mp4Sample& sample, bool copy);
    // The caller's frame as it is, as one sample.
    int storeFrame(int32_t trackType, const SGFrameInfo& info);
    void writeBlock(const uint8_t* data, size_t length, uint64_t position, bool advance);
    void destroyBoxes();
    uint32_t mediaHeaderRoom() const;

    int32_t m_variant;
    CSGMutex m_lock;
    CSGBuffer m_buffer;
    uint64_t m_filePosition = 0;
    uint64_t m_freePosition = 0;
    uint64_t m_mediaDataPosition = 0;
    uint64_t m_moviePosition = 0;
    bool m_videoSetUp = false;
    int32_t m_videoEncodeType = 0;
    bool m_audioSetUp = false;
    int32_t m_audioEncodeType = 0;
    bool m_dataSetUp = false;
    CBox_ftyp* m_ftyp = nullptr;
    CBox_free* m_free = nullptr;
    CBox_moov* m_moov = nullptr;
    CBox_mdat* m_mdat = nullptr;
    uint8_t m_audioChannel = 0;
};

}  // namespace StreamPackage
}  // namespace Zolva
