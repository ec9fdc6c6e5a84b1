// AviStdIndex: the OpenDML standard index chunk ("ix00"/"ix01") that the AVI
// writer keeps per stream, serialised as it grows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "streampackage/tool/SGBuffer.h"

namespace Zolva {
namespace StreamPackage {

class AviStdIndex
{
public:
    AviStdIndex();

    // kind 1 video ("ix00"/"00dc"), 2 audio ("ix01"/"01wb"); 3 for another.
    int Start(int kind, uint64_t baseOffset);
    // `entry`: 8 bytes, offset then size as the AVI writer fills them.
    int AddEntry(const uint8_t* entry);
    // Chunk length, 0 while no entry exists.
    size_t Length() const;
    uint32_t Entries() const { return m_entriesInUse; }
    const uint8_t* Data() const { return m_buffer.Data(); }

private:
    void writeHeader(uint8_t* out) const;

    uint32_t m_fourcc;
    uint32_t m_cb;
    uint16_t m_longsPerEntry;
    uint8_t m_indexSubType;
    uint8_t m_indexType;
    uint32_t m_entriesInUse;
    uint32_t m_chunkId;
    uint64_t m_baseOffset;
    CSGBuffer m_buffer;
};

}  // namespace StreamPackage
}  // namespace Zolva
