// Key-frame parameters carried into the following frames, and the counters.
#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/FrameHelper.h"

namespace vl_test_FrameHelperTest {

using namespace Zolva::StreamParser;

TEST(FrameHelper, KeyFrameValuesFillTheFollowingFrames)
{
    CFrameHelper h;
    SP_FRAME_INFO early{};
    early.frametype = 1;
    early.framesubtype = 1;
    early.rate = 30;
    h.fillFrameInfo(&early);
    EXPECT_EQ(early.rate, 0); // nothing remembered yet
    EXPECT_EQ(early.width, 0);

    SP_FRAME_INFO key{};
    key.frametype = 1;
    key.framesubtype = 0;
    key.encodetype = 4;
    key.width = 1280;
    key.height = 720;
    key.deinterlace = 1;
    key.mediaflag = 9;
    EXPECT_EQ(h.fillFrameInfo(&key), &key);
    EXPECT_EQ(key.rate, 25);

    SP_FRAME_INFO p{};
    p.frametype = 1;
    p.framesubtype = 1;
    p.frameseq = 17;
    h.fillFrameInfo(&p);
    EXPECT_EQ(p.rate, 25);
    EXPECT_EQ(p.width, 1280);
    EXPECT_EQ(p.height, 720);
    EXPECT_EQ(p.encodetype, 4);
    EXPECT_EQ(p.deinterlace, 1);
    EXPECT_EQ(p.mediaflag, 9);
    EXPECT_EQ(p.frameseq, 17);
    EXPECT_EQ(h.fillFrameInfo(nullptr), nullptr);

    EXPECT_EQ(h.nextCounterValue(), 1);
    EXPECT_EQ(h.nextCounterValue(), 2);
    EXPECT_EQ(h.nextCounterValue2(), 1);
}

} // namespace vl_test_FrameHelperTest
