// Readers of eight vendors' frame formats whose frames begin with a fixed
// header (marker, payload length, a few stream fields) in front of an
// MPEG-4 part 2 or H.264 elementary stream, some with audio: SANLI (143),
// DVR (139), PU8000 (138), LVFF (134), TDWY (132), HENGYI (129), HUANGHE
// (130) and LANGCHI (131). Header fields are little-endian; a length that
// cannot be a frame makes invalid bytes reaching to the next header.
#pragma once

#include "mediaparser/streamanalzyer/company/VendorFrameStream.h"

namespace Zolva {
namespace StreamParser {

class CSanliStream : public CVendorFrameStream {
public:
    CSanliStream() : CVendorFrameStream(143, false) {}

protected:
    bool IsFrameHeader(uint32_t window) override { return window == 0x000D5354u; }
    bool IsHeaderWord(uint32_t window) override { return IsFrameHeader(window); }
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
};

class CDvrStream : public CVendorFrameStream {
public:
    CDvrStream() : CVendorFrameStream(139, false) {}

protected:
    bool IsFrameHeader(uint32_t window) override;
    bool IsHeaderWord(uint32_t window) override;
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void SetFrameLength(int framePos, uint32_t window, int endIndex, SP_FRAME_INFO* info) override;
};

class CPu8000Stream : public CVendorFrameStream {
public:
    CPu8000Stream() : CVendorFrameStream(138, false) {}

protected:
    bool IsFrameHeader(uint32_t window) override { return window == 0x01000000u; }
    bool IsHeaderWord(uint32_t window) override { return IsFrameHeader(window); }
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    // An invalid frame is always its 8 header bytes.
    bool FindFrameEnd(CLogicData*, int, SP_FRAME_INFO*) override { return true; }
};

class CLvffStream : public CVendorFrameStream {
public:
    CLvffStream() : CVendorFrameStream(134, false) {}

protected:
    bool IsFrameHeader(uint32_t window) override { return window == 0x30306463u; } // "00dc"
    bool IsHeaderWord(uint32_t window) override { return IsFrameHeader(window); }
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
};

class CTdwyStream : public CVendorFrameStream {
public:
    CTdwyStream() : CVendorFrameStream(132, false) {}

protected:
    bool IsFrameHeader(uint32_t window) override { return kindOf(window) != 0; }
    bool IsHeaderWord(uint32_t window) override { return IsFrameHeader(window); }
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

private:
    // 1 video, 2 audio, 3 other, 0 no marker.
    static int kindOf(uint32_t window);
};

class CHengYiStream : public CVendorFrameStream {
public:
    static constexpr int kFileHeaderSize = 19;

    CHengYiStream() : CVendorFrameStream(129, false) {}
    // Until the file header or a first frame is seen, only looks for them.
    int ParseData(CLogicData* data, IFrameCallBack* sink) override;

protected:
    bool IsFrameHeader(uint32_t window) override { return window == 0x000001C7u; }
    bool IsHeaderWord(uint32_t window) override { return IsFrameHeader(window); }
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

private:
    bool m_started = false;
    uint8_t m_fileHeader[kFileHeaderSize] = {};
};

class CHuangHeStream : public CVendorFrameStream {
public:
    CHuangHeStream() : CVendorFrameStream(130, true) {}

protected:
    bool IsFrameHeader(uint32_t window) override { return window == 0x0000010Bu || window == 0x0000010Eu; }
    bool IsHeaderWord(uint32_t window) override { return IsFrameHeader(window); }
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
};

class CLangChiStream : public CVendorFrameStream {
public:
    CLangChiStream() : CVendorFrameStream(131, true) {}

protected:
    bool IsFrameHeader(uint32_t window) override { return window == 0x000001B3u; }
    bool IsHeaderWord(uint32_t window) override { return IsFrameHeader(window); }
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
};

} // namespace StreamParser
} // namespace Zolva
