// Remembers the description of the last video I frame of an elementary
// stream and copies its stream parameters into the records of the following
// frames, which carry none of their own. Also numbers the frames of its
// reader. A base or member of the video readers.
#pragma once

#include <cstdint>

#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace StreamParser {

class CFrameHelper {
public:
    CFrameHelper();
    virtual ~CFrameHelper() = default;

    // Video I frame: a rate of 0 or less becomes 25 (unless defaultRate is
    // false) and the record is remembered. Any other record takes
    // encodetype, deinterlace, width, height, mediaflag and rate of the
    // remembered one (0 before the first).
    SP_FRAME_INFO* fillFrameInfo(SP_FRAME_INFO* info, bool defaultRate = true);
    // The two halves of fillFrameInfo, for readers whose key frames are
    // told apart otherwise or keep a rate of 0.
    void rememberKeyFrame(const SP_FRAME_INFO& info) { m_keyFrameInfo = info; }
    void takeKeyFrameFields(SP_FRAME_INFO* info) const;

    // Video, audio and data frame sequence numbers: the first call answers 1.
    int32_t nextCounterValue() { return ++m_counter; }
    int32_t nextCounterValue2() { return ++m_counter2; }
    int32_t nextCounterValue3() { return ++m_counter3; }

protected:
    int32_t m_counter = 0;
    int32_t m_counter2 = 0;
    int32_t m_counter3 = 0;
    SP_FRAME_INFO m_keyFrameInfo{};
};

} // namespace StreamParser
} // namespace Zolva
