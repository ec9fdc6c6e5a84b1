// Readers of four vendors' frame formats beside the fixed-header ones:
// ZWSJ (142) and MDVRX (137), whose frames end where the next marker
// begins; H3C (135), whose video frames come as runs of packets joined
// before delivery; and DALI (133), whose stream names one of two header
// layouts in a "DALI264" / "DALIMP4" tag (big-endian header fields).
#pragma once

#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/company/VendorFrameStream.h"

namespace Zolva {
namespace StreamParser {

class CZwsjStream : public CVendorFrameStream {
public:
    CZwsjStream() : CVendorFrameStream(142, false) {}

protected:
    bool IsFrameHeader(uint32_t window) override { return (window >> 8) == 0x4A5653u; }
    bool IsHeaderWord(uint32_t window) override { return IsFrameHeader(window); }
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    int endWord(uint32_t window) override;

private:
    // Stream offset of the frame found to be a "SKIP" block: the search for
    // its end goes on in the template, and a later call must not take it
    // for a frame.
    int64_t m_skipped = -1;
};

class CMdvrxStream : public CVendorFrameStream {
public:
    CMdvrxStream() : CVendorFrameStream(137, false) {}

protected:
    bool IsFrameHeader(uint32_t window) override;
    bool IsHeaderWord(uint32_t window) override;
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    int endWord(uint32_t window) override { return IsHeaderWord(window) ? 1 : 0; }
};

class CH3cStream : public CVendorFrameStream {
public:
    CH3cStream();

protected:
    bool IsFrameHeader(uint32_t window) override { return window == 0x57130000u; }
    bool IsHeaderWord(uint32_t window) override { return window == 0x58130000u; }
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    void DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    // Assembled frames handed out in the last pass are released here.
    void BeginParse() override { m_copies.clear(); }

private:
    bool m_lastPacket = false;
    SPGrowBuffer m_assembly;
    OwnedBufferList m_copies;
};

class CDaliStream : public CVendorFrameStream {
public:
    CDaliStream();
    ~CDaliStream() override;
    int mode() const { return m_mode; }

protected:
    bool IsFrameHeader(uint32_t window) override { return window == 0x55AAAA55u || window == kTag; }
    // A file tag may follow a frame as well as a header.
    bool IsHeaderWord(uint32_t window) override { return IsFrameHeader(window); }
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void SetFrameLength(int framePos, uint32_t window, int endIndex, SP_FRAME_INFO* info) override;

private:
    static constexpr uint32_t kTag = 0x44414C49u; // "DALI"
    int headerSize() const { return m_mode == 2 ? 24 : 16; }

    int m_mode = 2;
    bool m_tag = false;
    std::unique_ptr<CESParser> m_h264;
    std::unique_ptr<CESParser> m_mpeg4;
};

} // namespace StreamParser
} // namespace Zolva
