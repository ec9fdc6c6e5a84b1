#include "streampackage/tool/Package.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "infra/infra3/PrintLog.h"
#include "streampackage/tool/AudioFormatTag.h"
#include "streampackage/tool/ByteWriter.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/SGMutex.h"

namespace vl_test_PackageTest {

using namespace Zolva::StreamPackage;

using Bytes = std::vector<uint8_t>;

namespace {

class CNullWriter : public CPackage
{
public:
    using CPackage::CPackage;
    using CPackage::InputData;
    int Init() override { return 0; }
    int Reset() override { return 0; }
    int PackageBegin(const SGPackageParam*, Zolva::Memory::CPacket*) override { return 0; }
    int InputData(SGFrameInfo*) override { return 0; }
    int PackageEnd(const SGPackageParam*, Zolva::Memory::CPacket*) override { return 0; }
    bool IsSupported(const SGFrameInfo*) override { return true; }
    int GetPacketCapacityC(int, const SGCapacityInfo**, int*) override { return 0; }
    int GetPacketCapacityCPP(int, const SGCapacityInfo**, int*) override { return 0; }
};

struct Delivery
{
    Bytes bytes;
    int32_t offsetType;
    int32_t position;
    int64_t position64;
};

int record(SGOutputInfo* info, void* user)
{
    auto* out = static_cast<std::vector<Delivery>*>(user);
    EXPECT_EQ(info->struct_size, kSGOutputInfoSize);
    out->push_back({Bytes(info->data, info->data + info->length), info->offset_type, info->position,
                    info->position64});
    info->length = 2;  // what this sink takes
    return 1;
}

}  // namespace

TEST(PackageBase, PositionedWritesAndCreationOptions)
{
    std::vector<Delivery> seen;
    SGCreateParam param = {};
    param.user = &seen;
    param.output = record;
    CNullWriter w(7, &param);
    EXPECT_EQ(w.type(), 7);

    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(w.writePositioned(data, 4, 0x100000005LL), 2u);
    EXPECT_EQ(CPackage::writePositionedProc(data, 3, 9, 1, &w), 2u);
    EXPECT_EQ(CPackage::writePositionedProc(data, 3, 9, 1, nullptr), 0u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].bytes, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(seen[0].offsetType, kSGOffsetFromStart);
    EXPECT_EQ(seen[0].position, 5);
    EXPECT_EQ(seen[0].position64, 0x100000005LL);
    EXPECT_EQ(seen[1].position64, 0x100000009LL);

    // Null callback: deliveries go nowhere instead of crashing.
    w.SetOutputCallback(nullptr, nullptr);
    EXPECT_EQ(w.writePositioned(data, 4, 0), 4u);

    SGOutputInfo seek;
    std::memset(&seek, 0x5A, sizeof(seek));
    EXPECT_EQ(w.GetSeekInfo(&seek), 0);
    EXPECT_EQ(seek.data, nullptr);
    EXPECT_EQ(seek.length, 0u);
    EXPECT_EQ(seek.position64, 0);
    SGFrameInfo info{};
    EXPECT_EQ(w.InputData(&info, nullptr), 0);
    EXPECT_EQ(w.SetEncryptKey(0, data, 4), 0);
}

TEST(PackageBase, CapacitySelection)
{
    Zolva::Infra::setPrintLevel(6);
    testing::internal::CaptureStdout();
    const SGCapacityInfo video[] = {{2, 0, 0, 0, {}}};
    const SGCapacityInfo audio[] = {{21, 8000, 16, 1, {}}, {22, 0, 0, 0, {}}};
    const SGCapacityInfo* list = nullptr;
    int count = 0;
    EXPECT_EQ(selectCapacity(1, video, 1, audio, 2, &list, &count, "w.cpp", 3), 0);
    EXPECT_EQ(list, audio);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(selectCapacity(0, video, 1, audio, 2, &list, &count, "w.cpp", 3), 0);
    EXPECT_EQ(list, video);
    EXPECT_EQ(selectCapacity(0, video, 1, audio, 2, nullptr, &count, "w.cpp", 3), kSGBadFrame);
    EXPECT_EQ(selectCapacity(0, video, 1, audio, 2, &list, nullptr, "w.cpp", 3), kSGBadFrame);
    EXPECT_EQ(selectCapacity(2, video, 1, audio, 2, &list, &count, "w.cpp", 3), kSGBadFrame);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[w.cpp:3] tid:"), std::string::npos) << out;
    EXPECT_NE(out.find(", Unknow capacity type.\n"), std::string::npos) << out;
}

TEST(PackageBase, ByteWriters)
{
    uint8_t b[8] = {};
    EXPECT_EQ(writeBE16(b, 0x1234), 2);
    EXPECT_EQ(Bytes(b, b + 2), (Bytes{0x12, 0x34}));
    EXPECT_EQ(writeBE24(b, 0x123456), 3);
    EXPECT_EQ(Bytes(b, b + 3), (Bytes{0x12, 0x34, 0x56}));
    EXPECT_EQ(writeBE32(b, 0x12345678), 4);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(writeBE64(b, 0x0102030405060708ULL), 8);
    EXPECT_EQ(Bytes(b, b + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(writeBEDouble(b, 1.0), 8);
    EXPECT_EQ(Bytes(b, b + 8), (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(writeLE16(b, 0x1234), 2);
    EXPECT_EQ(Bytes(b, b + 2), (Bytes{0x34, 0x12}));
    EXPECT_EQ(writeLE32(b, 0x12345678), 4);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(writeLE64(b, 0x0102030405060708ULL), 8);
    EXPECT_EQ(Bytes(b, b + 8), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(writeLE8(b, 9), 1);
    EXPECT_EQ(b[0], 9);
    EXPECT_EQ(writeBE32(nullptr, 1), 0);
    EXPECT_EQ(writeLE16(nullptr, 1), 0);

    struct Case { uint32_t n; Bytes bytes; };
    const Case lengths[] = {
        {0, {0}}, {127, {0x7F}}, {128, {0x81, 0x00}}, {200, {0x81, 0x48}},
        {16383, {0xFF, 0x7F}}, {16384, {0x81, 0x80, 0x00}}, {2097151, {0xFF, 0xFF, 0x7F}},
        {2097152, {0x81, 0x80, 0x80, 0x00}},
    };
    for (const Case& c : lengths) {
        uint8_t out[4] = {};
        int n = writeDescriptorLength(out, c.n);
        EXPECT_EQ(Bytes(out, out + n), c.bytes) << c.n;
    }
}

TEST(PackageBase, AudioFormatTags)
{
    struct Case { int32_t e; uint16_t tag; };
    const Case cases[] = {{8, 0x44}, {10, 0x07}, {11, 0x40}, {13, 0x02}, {14, 0x06},
                          {15, 0x4201}, {16, 0x01}, {22, 0x07}, {23, 0x14}, {26, 0xFF},
                          {0, 0}, {7, 0}, {9, 0}, {12, 0}, {21, 0}, {30, 0}, {31, 0}, {-1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(audioFormatTag(c.e), c.tag) << c.e;
    }
}

TEST(PackageBase, MutexIsReentrant)
{
    CSGMutex m;
    CSGAutoMutexLock outer(m);
    CSGAutoMutexLock inner(m);  // would deadlock on a plain mutex
    SUCCEED();
}

} // namespace vl_test_PackageTest
