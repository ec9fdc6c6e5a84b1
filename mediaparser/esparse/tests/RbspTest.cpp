// The payload bytes the parameter-set and slice-header readers get: start
// code and header dropped, the 03 of each 00 00 03 removed, the rest of the
// buffer zero, at most 256 bytes of the unit looked at.
#include <gtest/gtest.h>

#include <vector>

#include "mediaparser/esparse/Rbsp.h"

namespace vl_test_RbspTest {

using namespace Zolva::StreamParser;

TEST(Rbsp, StartCodeHeaderAndEscapes)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> nal;
        int headerBytes;
        std::vector<uint8_t> want;
    } cases[] = {
        {"three-byte code", {0, 0, 1, 0x65, 0xAA, 0, 0, 3, 1, 0xBB}, 1, {0xAA, 0, 0, 1, 0xBB}},
        {"four-byte code", {0, 0, 0, 1, 0x65, 0xAA, 0xBB}, 1, {0xAA, 0xBB}},
        {"two header bytes", {0, 0, 1, 0x40, 0x01, 0xCC, 0, 0, 3}, 2, {0xCC, 0, 0}},
        // Behind an escape the scan goes on after the two zeros: 00 00 03 03
        // keeps the second 03, two escapes in a row both go.
        {"escape then 03", {0, 0, 1, 0x65, 0, 0, 3, 3, 7}, 1, {0, 0, 3, 7}},
        {"two escapes", {0, 0, 1, 0x65, 0, 0, 3, 0, 0, 3, 9}, 1, {0, 0, 0, 0, 9}},
        // A start code later in the unit: what comes before it goes too.
        {"code inside", {9, 9, 0, 0, 1, 0x67, 0x42}, 1, {0x42}},
        {"no code", {0x42, 0, 0, 3, 1}, 1, {0x42, 0, 0, 1}},
        {"too short for its header", {0, 0, 1}, 1, {0, 0, 1}},
        {"empty", {}, 1, {}},
    };
    for (const Case& c : cases) {
        uint8_t buf[kRbspWorkBytes];
        std::fill(std::begin(buf), std::end(buf), 0xEE);
        const int n = prepareRbsp(c.nal.data(), int(c.nal.size()), buf, c.headerBytes);
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), c.want) << c.what;
        for (int i = n; i < kRbspWorkBytes; ++i)
            ASSERT_EQ(buf[i], 0) << c.what << " at " << i;
    }
}

TEST(Rbsp, OnlyTheFirst256BytesAreLookedAt)
{
    // An escape that straddles the 256th byte is outside the window.
    std::vector<uint8_t> nal = {0, 0, 1, 0x65};
    nal.resize(254, 0x11);
    nal.insert(nal.end(), {0, 0, 3, 0x22});
    uint8_t buf[kRbspWorkBytes];
    const int n = prepareRbsp(nal.data(), int(nal.size()), buf, 1);
    ASSERT_EQ(n, 252);
    EXPECT_EQ(buf[250], 0);
    EXPECT_EQ(buf[251], 0);
}

} // namespace vl_test_RbspTest
