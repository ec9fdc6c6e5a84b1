#include "streampackage/rtppacket/RtpJpeg.h"

#include <cstring>

#include "streampackage/tool/ByteWriter.h"
#include "streampackage/tool/PackageLog.h"

namespace Zolva {
namespace StreamPackage {

namespace {

// The segment length of the marker segment at p (length field + 2), or -1
// when p does not hold FF `marker` and a length field.
int segmentLength(const uint8_t* p, int left, uint8_t marker)
{
    if (!p || left < 4 || p[0] != 0xFF || p[1] != marker)
        return -1;
    return ((p[2] << 8) | p[3]) + 2;
}

}  // namespace

int CRTPPacketJPEG::parse(const uint8_t* data, int length, JPEG_MAIN_HEADER* main, JPEG_RESTART_HEADER* restart,
                          JPEG_QTableHeader* tables)
{
    if (!data || length <= 0 || !main || !restart || !tables)
        return -1;
    int p = 0;
    while (p < length - 1) {
        if (data[p] != 0xFF) {
            ++p;
            continue;
        }
        int n = 0;
        switch (data[p + 1]) {
        case 0xC0: n = parse_SOF0(data + p, length - p, main); break;
        case 0xDB: n = parse_DQT(data + p, length - p, tables); break;
        case 0xDD: n = parse_DRI(data + p, length - p, restart); break;
        case 0xDA:
            n = parse_SOS(data + p, length - p);
            return n < 0 ? -1 : p + n;
        default: ++p; continue;
        }
        if (n < 0)
            return -1;
        p += n;
    }
    SP_LOG(kLogError, "Cannot find Start of Scan(SOS).\n");
    return -1;
}

int CRTPPacketJPEG::parse_SOF0(const uint8_t* p, int left, JPEG_MAIN_HEADER* main)
{
    int n = segmentLength(p, left, 0xC0);
    if (n < 0 || n > left || n <= 8) {
        SP_LOG(kLogWarn, "SOF0 is not enough to parse, actual:%d, len_field:\n", left);
        return -1;
    }
    main->height = uint8_t(((p[5] << 8) | p[6]) >> 3);
    main->width = uint8_t(((p[7] << 8) | p[8]) >> 3);
    return n;
}

int CRTPPacketJPEG::parse_DQT(const uint8_t* p, int left, JPEG_QTableHeader* tables)
{
    int n = segmentLength(p, left, 0xDB);
    if (n < 0 || n > left) {
        SP_LOG(kLogWarn, "DQT is not enough to parse, actual:%d, len_field:%d\n", left, n < 0 ? -1 : n - 2);
        return -1;
    }
    int taken = 0;
    for (int slot = 0; slot < 4; ++slot)
        taken += tables->table_length[slot] ? 1 : 0;
    for (int at = 4; at < n;) {
        const int size = 64 * (((p[at] >> 4) & 1) + 1);
        if (taken >= 4) {
            SP_LOG(kLogError, "Too much Quantization data in DQT(should not above 4 tables)!\n");
            return -1;
        }
        if (at + 1 + size > left) {
            SP_LOG(kLogError, "No enough data for %d Quantization Table in input buffer.\n", taken);
            return -1;
        }
        if (size == 128)
            tables->precision |= uint8_t(1 << taken);
        tables->length = uint16_t(tables->length + size);
        tables->table_length[taken] = uint8_t(size);
        tables->table[taken] = p + at + 1;
        ++taken;
        at += 1 + size;
    }
    return n;
}

int CRTPPacketJPEG::parse_DRI(const uint8_t* p, int left, JPEG_RESTART_HEADER* restart)
{
    int n = segmentLength(p, left, 0xDD);
    if (n != 6 || left < 6) {
        SP_LOG(kLogWarn, "DRI is not enough to parse(or wrong length field), actual:%d, len_field:%d\n", left,
               n < 0 ? -1 : n - 2);
        return -1;
    }
    restart->restart_interval = uint16_t((p[4] << 8) | p[5]);
    restart->f = 1;
    restart->l = 1;
    restart->restart_count = 0x3FFF;
    return n;
}

int CRTPPacketJPEG::parse_SOS(const uint8_t* p, int left)
{
    int n = segmentLength(p, left, 0xDA);
    if (n < 0 || n > left) {
        SP_LOG(kLogWarn, "SOS is not enough to parse, actual:%d, len_field:%d\n", left, n < 0 ? -1 : n - 2);
        return -1;
    }
    return n;
}

int CRTPPacketJPEG::packet_JPEG_MAIN_HEADER(uint8_t* dst, int room, const JPEG_MAIN_HEADER& main)
{
    if (!dst || room < 8) {
        SP_LOG(kLogError, "buf is not enough to hold JPEG_MAIN_HEADER. actual:%d, need:8.\n", room);
        return -1;
    }
    dst[0] = main.type_specific;
    writeBE24(dst + 1, main.fragment_offset);
    dst[4] = main.type;
    dst[5] = main.q;
    dst[6] = main.width;
    dst[7] = main.height;
    return 8;
}

int CRTPPacketJPEG::packet_JPEG_RESTART_HEADER(uint8_t* dst, int room, const JPEG_RESTART_HEADER& restart)
{
    if (!dst || room < 4) {
        SP_LOG(kLogError, "buf is not enough to hold JPEG_RESTART_HEADER. actual:%d, need:4.\n", room);
        return -1;
    }
    writeBE16(dst, restart.restart_interval);
    dst[2] = uint8_t((restart.f << 7) | (restart.l << 6) | ((restart.restart_count >> 8) & 0x3F));
    dst[3] = uint8_t(restart.restart_count);
    return 4;
}

int CRTPPacketJPEG::packet_JPEG_QTableHeader(uint8_t* dst, int room, const JPEG_QTableHeader& tables)
{
    if (!dst || room < 4 + tables.length) {
        SP_LOG(kLogError, "buf is not enough to hold JPEG_QTableHeader. actual:%d, need:%d.\n", room,
               4 + tables.length);
        return -1;
    }
    dst[0] = tables.mbz;
    dst[1] = tables.precision;
    writeBE16(dst + 2, tables.length);
    int at = 4;
    for (int slot = 0; slot < 4; ++slot) {
        const int size = tables.table_length[slot];
        if (!size || !tables.table[slot])
            continue;
        if (at + size > room)
            break;
        std::memcpy(dst + at, tables.table[slot], size_t(size));
        at += size;
    }
    if (at != 4 + tables.length) {
        SP_LOG(kLogError,
               "Length of All QTable is not equal to value in length field(JPEG_QTableHeader.length).\n");
        return -1;
    }
    return at;
}

}  // namespace StreamPackage
}  // namespace Zolva
