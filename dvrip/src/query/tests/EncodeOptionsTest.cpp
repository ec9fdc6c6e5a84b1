// The encode options (0x83): this device's main stream, the limits of the
// product definition for the main and the extra streams, and the requests
// that name no stream of the device.
#include "dvrip/src/config/CaptureSize.h"
#include "dvrip/src/query/tests/QueryFakes.h"
#include "dvrip/src/query/tests/QueryTestSupport.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace QueryTest {
namespace vl_test_EncodeOptionsTest {

using CoreTest::message;
using DVRIPTest::TFakeArgsFactory;
using DVRIPTest::TFakeFactory;

class EncodeOptionsTest : public QueryFixture {
protected:
    Bytes options(uint8_t channel, uint8_t stream) { return exchange({message(0x83, "", {{8, channel}, {9, stream}})}); }

    static Bytes reply(std::initializer_list<std::pair<int, uint8_t>> bytes, const Bytes& data)
    {
        Bytes h = header(bytes, static_cast<uint32_t>(data.size()));
        h[0] = 0x83;
        return concat(h, data);
    }

    static Bytes words(std::initializer_list<uint32_t> values)
    {
        Bytes out;
        for (uint32_t v : values) {
            out.resize(out.size() + 4);
            writeLE32(&out[out.size() - 4], v);
        }
        return out;
    }
};

TEST_F(EncodeOptionsTest, ThisDevice)
{
    CoreTest::ChannelCount channels(2);
    uint32_t sizes = 0;
    for (int c = 0; c < 32; ++c) {
        if (isCaptureSizeSupported(1920, 1080, c))
            sizes |= 1u << c;
    }
    sizes &= ~((1u << 8) | (1u << 16));
    ASSERT_NE(sizes, 0u);
    EXPECT_EQ(options(1, 0), reply({{9, 0}, {10, 1}}, words({0x81, sizes})));
    EXPECT_EQ(options(0, 1), reply({{9, 1}, {10, 0}, {15, 1}}, Bytes()));
    EXPECT_EQ(options(3, 2), reply({{8, 1}, {9, 2}, {10, 3}}, Bytes()));
    EXPECT_EQ(options(2, 0), reply({{8, 1}, {9, 0}, {10, 2}}, Bytes()));
}

TEST_F(EncodeOptionsTest, LimitsOfTheProductDefinition)
{
    CoreTest::ChannelCount channels(1);
    FakeBox box;
    TFakeFactory<Manager::IMagicBox> boxFactory(&box);
    FakeVideoEnc encoder;
    TFakeArgsFactory<Media::IDevVideoEnc, int, int, int> encoderFactory(&encoder);
    encoder.types = Json::Value(Json::arrayValue);
    for (const char* type : {"MJPG", "H.263", "H.265", "MPEG2"})
        encoder.types.append(type);
    FakeVideoIn input;
    FakeVideoInFactory inputFactory(&input);
    input.caps["MaxWidth"] = 1920;
    input.caps["MaxHeight"] = 1080;

    // Main stream: named sizes the input can take, bit 4 always cleared.
    ASSERT_TRUE(Utils::jsonParse(R"({"EncodingResolutionLimit": [["D1", "CIF", "QCIF", "4K", "UXGA"], null],
                                     "MaxExtraStream": 1})",
                                 box.items));
    input.max = {1280, 1024};
    EXPECT_EQ(options(0, 0), reply({}, words({0x34, (1u << 0) | (1u << 3)})));

    // Extra streams: five encoders, the named sizes in every mask, the
    // compression types in the header.
    ASSERT_TRUE(Utils::jsonParse(R"({"EncodingResolutionLimit": [null, ["CIF", "QCIF", "bogus", "2592x2048"]],
                                     "MaxExtraStream": 1})",
                                 box.items));
    Bytes extra = words({0x1F});
    for (int i = 0; i < 64; ++i)
        extra.insert(extra.end(), {0x18, 0, 0, 0});
    EXPECT_EQ(options(0, 1), reply({{9, 1}, {15, 1}, {16, 0x34}}, extra));
    ASSERT_TRUE(Utils::jsonParse(R"({"MaxExtraStream": 2})", box.items));
    extra = words({0x1F});
    for (int i = 0; i < 64; ++i)
        extra.insert(extra.end(), {0x5F, 0x01, 0, 0});
    EXPECT_EQ(options(0, 1), reply({{9, 1}, {15, 1}, {16, 0x34}}, extra));

    // Without limits: a D1 input reports the default sizes, a size the
    // table does not know none.
    input.caps["MaxWidth"] = 704;
    input.caps["MaxHeight"] = 576;
    EXPECT_EQ(options(0, 0), reply({}, words({0x34, 0x15F})));
    input.caps["MaxWidth"] = 1000;
    EXPECT_EQ(options(0, 0), reply({}, words({0x34, 0})));
}

}  // namespace
}  // namespace QueryTest
}  // namespace DVRIP
}  // namespace Zolva
