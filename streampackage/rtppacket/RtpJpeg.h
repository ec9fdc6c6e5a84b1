// The JPEG headers of RFC 2435: what the RTP writer needs of a baseline JPEG
// (picture size from SOF0, quantization tables from DQT, the restart
// interval from DRI, the end of the SOS header) and the writers of the main,
// restart and quantization table headers that precede the scan data in
// each packet. Stateless; the table pointers point into the caller's frame.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamPackage {

struct JPEG_MAIN_HEADER
{
    uint8_t type_specific;
    uint32_t fragment_offset;  // 24 bits used
    uint8_t type;
    uint8_t q;
    uint8_t width;   // pixels / 8
    uint8_t height;  // pixels / 8
};

struct JPEG_RESTART_HEADER
{
    uint16_t restart_interval;
    uint8_t f;
    uint8_t l;
    uint16_t restart_count;  // 14 bits used; 0x3FFF once a DRI was read
};

struct JPEG_QTableHeader
{
    uint8_t mbz;
    uint8_t precision;        // bit i: table i has 16-bit entries
    uint16_t length;          // bytes of all tables
    uint8_t table_length[4];  // 64, 128 or 0 for an empty slot
    const uint8_t* table[4];
};

class CRTPPacketJPEG
{
public:
    // Offset of the first scan-data byte (behind the SOS segment), or -1.
    static int parse(const uint8_t* data, int length, JPEG_MAIN_HEADER* main, JPEG_RESTART_HEADER* restart,
                     JPEG_QTableHeader* tables);
    // Segment length including the marker, or -1.
    static int parse_SOF0(const uint8_t* p, int left, JPEG_MAIN_HEADER* main);
    static int parse_DQT(const uint8_t* p, int left, JPEG_QTableHeader* tables);
    static int parse_DRI(const uint8_t* p, int left, JPEG_RESTART_HEADER* restart);
    static int parse_SOS(const uint8_t* p, int left);

    // Bytes written (8, 4 and 4 + length), or -1 when `room` is too small.
    static int packet_JPEG_MAIN_HEADER(uint8_t* dst, int room, const JPEG_MAIN_HEADER& main);
    static int packet_JPEG_RESTART_HEADER(uint8_t* dst, int room, const JPEG_RESTART_HEADER& restart);
    static int packet_JPEG_QTableHeader(uint8_t* dst, int room, const JPEG_QTableHeader& tables);
};

}  // namespace StreamPackage
}  // namespace Zolva
