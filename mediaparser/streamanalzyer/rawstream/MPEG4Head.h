// The headers in front of a picture of the device family's MPEG-4 streams,
// as the raw and older stream readers read them: the frame rate from the
// first video object layer or from the encoder's user data, the time of the
// group of VOPs, and the coding type of the VOP that ends the head.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamParser {

struct SP_FRAME_INFO;

class MPEG4HeadReader {
public:
    // Bytes behind a VOL start code that the rate layouts look at.
    static constexpr int kVolRateBytes = 11;

    // Reads the header of start code `word`; `after` holds the `available`
    // bytes behind the start code. Answers how many of them the scan skips.
    int read(uint32_t word, const uint8_t* after, int available, SP_FRAME_INFO* info);
    bool vopSeen() const { return m_vopSeen; }

private:
    bool m_rateByteSeen = false;
    bool m_vopSeen = false;
};

} // namespace StreamParser
} // namespace Zolva
