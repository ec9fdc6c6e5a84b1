// CZvPsPacket: the maker's ZVPS program stream ("zvps"). Its map entries
// carry ZVES descriptors (zvps/ZvpsFormat.h) with the picture size, frame
// rate, audio format and the packed local time of the stream; non-key frames
// repeat the map whenever that time word changes.
#pragma once

#include "streampackage/pspacket/pspackaging/PSPackaging.h"

namespace Zolva {
namespace StreamPackage {

class CZvPsPacket : public CPSPackaging
{
public:
    // Reads the wall clock: frame times are counted from here.
    CZvPsPacket();

protected:
    int64_t Packet_Video_Frame(const SGFrameInfo* frame, CSGBuffer& out) override;
    int64_t Packet_Audio_Frame(const SGFrameInfo* frame, CSGBuffer& out) override;
    int64_t Packet_Video_Non_Key_Frame(const SGFrameInfo* frame, CSGBuffer& out) override;
    int64_t Packet_PS_MAP(const SGFrameInfo* frame, CSGBuffer& out) override;

private:
    void writeVideoEntry(uint8_t* entry) const;
    void writeAudioEntry(uint8_t* entry) const;

    uint16_t m_videoCode = 0;
    uint16_t m_codedWidth = 0;
    uint16_t m_codedHeight = 0;
    uint16_t m_codedFrameRate = 0;
    uint32_t m_videoDateTime = 0;
    uint16_t m_audioCode = 0;
    uint32_t m_codedSampleRate = 0;
    uint16_t m_codedBitsPerSample = 0;
    uint16_t m_codedChannels = 0;
    uint32_t m_audioDateTime = 0;
    int64_t m_startTime;  // seconds since 1970
    int64_t m_frameTime;  // of the last video frame
    uint32_t m_lastMappedDateTime = 0;
};

}  // namespace StreamPackage
}  // namespace Zolva
