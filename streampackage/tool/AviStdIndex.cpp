#include "streampackage/tool/AviStdIndex.h"

#include "streampackage/tool/ByteWriter.h"
#include "streampackage/tool/Package.h"

namespace Zolva {
namespace StreamPackage {

namespace {

constexpr size_t kHeaderSize = 32;

}  // namespace

AviStdIndex::AviStdIndex()
    : m_fourcc(fourcc("ix00")), m_cb(24), m_longsPerEntry(2), m_indexSubType(0), m_indexType(1),
      m_entriesInUse(0), m_chunkId(0), m_baseOffset(0)
{
    m_buffer.Reserve(4096);
    m_buffer.Clear();
}

void AviStdIndex::writeHeader(uint8_t* out) const
{
    out += writeLE32(out, m_fourcc);
    out += writeLE32(out, m_cb);
    out += writeLE16(out, m_longsPerEntry);
    out += writeLE8(out, m_indexSubType);
    out += writeLE8(out, m_indexType);
    out += writeLE32(out, m_entriesInUse);
    out += writeLE32(out, m_chunkId);
    out += writeLE64(out, m_baseOffset);
    writeLE32(out, 0);
}

int AviStdIndex::Start(int kind, uint64_t baseOffset)
{
    if (kind == 1) {
        m_fourcc = fourcc("ix00");
        m_chunkId = fourcc("00dc");
    } else if (kind == 2) {
        m_fourcc = fourcc("ix01");
        m_chunkId = fourcc("01wb");
    } else {
        return kSGBadFrame;
    }
    m_baseOffset = baseOffset;
    // Each RIFF list starts its own index: entries of the previous one must
    // not be counted into the new header.
    m_entriesInUse = 0;
    m_cb = 24;
    m_buffer.Clear();
    uint8_t header[kHeaderSize];
    writeHeader(header);
    return m_buffer.Write(header, sizeof(header));
}

int AviStdIndex::AddEntry(const uint8_t* entry)
{
    if (!entry) {
        return kSGNullArg;
    }
    if (m_buffer.Length() < kHeaderSize || m_buffer.Write(entry, 8) != kSGOk) {
        return kSGBadFrame;
    }
    ++m_entriesInUse;
    m_cb += 8;
    writeHeader(m_buffer.Data());
    return kSGOk;
}

size_t AviStdIndex::Length() const
{
    return m_entriesInUse ? m_buffer.Length() : 0;
}

}  // namespace StreamPackage
}  // namespace Zolva
