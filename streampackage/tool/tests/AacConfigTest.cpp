#include "streampackage/tool/AacConfig.h"

#include <gtest/gtest.h>

namespace vl_test_AacConfigTest {

using namespace Zolva::StreamPackage;

TEST(AacConfig, FromAdtsHeader)
{
    struct Case {
        uint8_t header[7];
        uint8_t config[2];
        uint32_t frameLength;
        int32_t sampleRate;
    } const cases[] = {
        // LC, 48 kHz, mono, 371 bytes
        {{0xFF, 0xF1, 0x4C, 0x40, 0x2E, 0x7F, 0xFC}, {0x11, 0x88}, 371, 48000},
        // LC, 44.1 kHz, stereo, 8191 bytes (the largest length)
        {{0xFF, 0xF1, 0x50, 0x83, 0xFF, 0xFF, 0xFC}, {0x12, 0x10}, 8191, 44100},
        // HE profile field 3 (object type 4), 8 kHz, channel configuration 7
        {{0xFF, 0xF1, 0xED, 0xC0, 0x01, 0x00, 0xFC}, {0x25, 0xB8}, 8, 8000},
        // a reserved frequency index has no rate
        {{0xFF, 0xF1, 0x7C, 0x40, 0x00, 0xE0, 0xFC}, {0x17, 0x88}, 7, 0},
    };
    for (const Case& c : cases) {
        uint8_t config[2] = {};
        ASSERT_TRUE(aacConfigFromAdts(c.header, sizeof(c.header), config));
        EXPECT_EQ(config[0], c.config[0]);
        EXPECT_EQ(config[1], c.config[1]);
        EXPECT_EQ(adtsFrameLength(c.header, sizeof(c.header)), c.frameLength);
        EXPECT_EQ(adtsSampleRate(c.header, sizeof(c.header)), c.sampleRate);
    }
    const uint8_t* h = cases[0].header;
    uint8_t config[2] = {0xAA, 0xAA};
    EXPECT_FALSE(aacConfigFromAdts(h, 3, config));
    EXPECT_FALSE(aacConfigFromAdts(nullptr, 7, config));
    EXPECT_EQ(config[0], 0xAA);
    EXPECT_EQ(adtsFrameLength(h, 6), 0u);
    EXPECT_EQ(adtsSampleRate(h, 2), 0);
}

TEST(AacConfig, FromRateAndChannels)
{
    struct Case {
        int32_t rate;
        int32_t channels;
        bool listed;
        uint8_t config[2];
    } const cases[] = {
        {48000, 2, true, {0x11, 0x90}}, {44100, 1, true, {0x12, 0x08}}, {8000, 2, true, {0x15, 0x90}},
        {7350, 1, true, {0x16, 0x08}},  {96000, 6, true, {0x10, 0x30}},
        // The reserved indexes hold 0; a rate of 0 is not listed, nor is an unknown one.
        {0, 2, false, {}},              {12345, 2, false, {}},         {-48000, 2, false, {}},
    };
    for (const Case& c : cases) {
        uint8_t config[2] = {0xAA, 0xAA};
        ASSERT_EQ(makeAacConfig(c.rate, c.channels, config), c.listed) << c.rate;
        if (c.listed) {
            EXPECT_EQ(config[0], c.config[0]) << c.rate;
            EXPECT_EQ(config[1], c.config[1]) << c.rate;
        } else {
            EXPECT_EQ(config[0], 0xAA);
        }
    }
}

} // namespace vl_test_AacConfigTest
