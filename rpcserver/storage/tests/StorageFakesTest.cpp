// The storage services called directly (as a session calls them: last error
// 0x1007FFFF first) over the tests' own components, and the date-time rule
// against the C library's own reading of its pattern.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "infra/component/ComponentModule.h"
#include "infra/infra3/Error.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcserver/helper/tests/OpenedService.h"
#include "rpcserver/storage/DateTimeText.h"
#include "rpcserver/storage/DevStorageService.h"
#include "rpcserver/storage/FtpTestService.h"
#include "rpcserver/storage/MediaFileService.h"
#include "rpcserver/storage/StorageService.h"
#include "rpcserver/storage/tests/StorageFakes.h"

namespace Zolva {
namespace Storage {
namespace StorageSvr {
namespace vl_test_StorageFakesTest {

constexpr uint32_t kUnknown = 0x1007FFFF;
constexpr uint32_t kInvalidRequest = 0x10070001;
constexpr uint32_t kInvalidParam = 0x10070003;

using RPCServer::Test::Answer;
using RPCServer::Test::J;
template <class Svc>
using Opened = RPCServer::Test::TOpenedService<Svc>;

class StorageFakesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RPCFramework::registerRPCErrorCodes();
        Component::initComponentFramework();
    }
};

// The C library's reading of "%d-%d-%d %d:%d:%d", by Python's ctypes: the
// count and the six fields, zero where the text did not reach.
std::vector<std::string> libcReadings(const std::vector<std::string>& texts)
{
    std::string script =
        "import ctypes,sys\n"
        "libc=ctypes.CDLL(None)\n"
        "for t in sys.stdin.read().split('\\n')[:-1]:\n"
        "    f=[ctypes.c_int(0) for _ in range(6)]\n"
        "    n=libc.sscanf(t.encode(),b'%d-%d-%d %d:%d:%d',*[ctypes.byref(x) for x in f])\n"
        "    print(n,*[x.value for x in f])\n";
    const std::string in = "/tmp/vl_datetime_" + std::to_string(::getpid());
    FILE* f = std::fopen(in.c_str(), "w");
    if (f == nullptr)
        return {};
    for (const std::string& t : texts)
        std::fprintf(f, "%s\n", t.c_str());
    std::fclose(f);
    const std::string cmd = "python3 -c \"" + script + "\" < " + in;
    FILE* p = ::popen(cmd.c_str(), "r");
    std::vector<std::string> lines;
    char line[256];
    while (p != nullptr && std::fgets(line, sizeof line, p) != nullptr)
        lines.emplace_back(line, strcspn(line, "\n"));
    if (p != nullptr)
        ::pclose(p);
    std::remove(in.c_str());
    return lines;
}

TEST(DateTimeText, ReadsAsTheCLibraryAndChecksTheFields)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"2024-05-06 07:08:09", true},
        {"2024-05-06", true},             // hour, minute and second stay 0
        {"2024-05-06 07", true},
        {"2024-05", false},               // day 0
        {"2024-02-31 00:00:00", true},    // no month-length check
        {"2024-05-06 24:00:00", true},
        {"2024-05-06 23:60:60", true},
        {"2024-05-06 25:00:00", false},
        {"2024-05-06 23:61:00", false},
        {"2024-00-06 00:00:00", false},
        {"2024-13-06 00:00:00", false},
        {"0000-01-01 00:00:00", false},
        {"2024-05-32 00:00:00", false},
        {"  2024-5-6 1:2:3", true},
        {"2024/05/06 00:00:00", false},   // stops after the year
        {"", false},
        {"   ", false},
        {"x", false},
        {"-1-01-01 00:00:00", false},
    };
    std::vector<std::string> texts;
    for (const auto& c : cases)
        texts.push_back(c.text);
    const std::vector<std::string> libc = libcReadings(texts);
    ASSERT_EQ(libc.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        Infra::SystemTime t;
        t.weekday = 7;
        t.millisecond = 99;
        const bool ok = parseDateTime(texts[i], t);
        EXPECT_EQ(ok, cases[i].valid) << '"' << texts[i] << '"';
        int n = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        ASSERT_EQ(std::sscanf(libc[i].c_str(), "%d %d %d %d %d %d %d", &n, &y, &mo, &d, &h, &mi, &s), 7);
        if (n == -1) {
            EXPECT_FALSE(ok) << texts[i];
            continue;
        }
        EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
                  std::vector<int>({y, mo, d, h, mi, s}))
            << '"' << texts[i] << '"';
        // Cleared first: nothing of the record's earlier content remains.
        EXPECT_EQ(t.weekday, 0);
        EXPECT_EQ(t.millisecond, 0);
    }
}

TEST(DateTimeText, PrintsFourDigitYearsAndTwoDigitFields)
{
    Infra::SystemTime t;
    t.year = 2024;
    t.month = 2;
    t.day = 3;
    t.hour = 4;
    t.minute = 5;
    t.second = 6;
    EXPECT_EQ(formatDateTime(t), "2024-02-03 04:05:06");
    t.year = -2147483647 - 1;
    t.second = -2147483647 - 1;
    EXPECT_EQ(formatDateTime(t), "-2147483648-02-03 04:05:-2147483648");
}

TEST_F(StorageFakesTest, MediaFileBuildsItsRecordAndChecksItsTexts)
{
    Fakes::CFakeMediaFile file;
    Fakes::CFakeMediaFileFactory factory(&file);
    Opened<CMediaFileService> svc;

    const uint32_t id = svc.call("mediaFile.factory.create").response["result"].asUInt();
    ASSERT_NE(id, 0u);
    svc.call("mediaFile.factory.create", R"({"type":"mp4"})");
    svc.call("mediaFile.factory.create", R"({"path":"/a","type":"dav"})");
    EXPECT_EQ(factory.creates, (std::vector<std::string>{"()", "(,mp4)", "(/a,dav)"}));

    const std::string times = R"("StartTime":"2024-05-06","EndTime":"2024-05-06 10:00:00","WorkDir":"/w")";
    Answer a = svc.callOn(id, "mediaFile.create", "{\"info\":{" + times + ",\"Events\":[\"VideoMotion\",\"x\",7,\"AlarmLocal\"]}}");
    EXPECT_EQ(a.response["result"], true);
    EXPECT_EQ(file.type, "dav");
    EXPECT_EQ(file.events, "MA");
    EXPECT_EQ(file.workDirectory, "/w");
    EXPECT_EQ(file.last.channel, -1);
    EXPECT_EQ(file.last.flags, 8u);
    EXPECT_EQ(file.last.startTime.hour, 0);
    EXPECT_EQ(file.last.endTime.hour, 10);

    // Nine valid names: eight codes, then the terminating zero.
    a = svc.callOn(id, "mediaFile.close1",
                 "{\"info\":{" + times +
                     ",\"Compressed\":true,\"Redundant\":true,\"Channel\":3,\"Events\":[\"AlarmLocal\",\"VideoMotion\","
                     "\"IntelliFrame\",\"FaceDetection\",\"AlarmLocal\",\"VideoMotion\",\"IntelliFrame\","
                     "\"FaceDetection\",\"AlarmLocal\"]}}");
    EXPECT_EQ(a.error, 0x10030010u);  // the fake's close(info) is the interface's own
    a = svc.callOn(id, "mediaFile.create",
                 "{\"info\":{" + times +
                     ",\"Compressed\":true,\"Channel\":3,\"Events\":[\"AlarmLocal\",\"VideoMotion\","
                     "\"IntelliFrame\",\"FaceDetection\",\"AlarmLocal\",\"VideoMotion\",\"IntelliFrame\","
                     "\"FaceDetection\",\"AlarmLocal\"]}}");
    EXPECT_EQ(file.events, "AMIFAMIF");
    EXPECT_TRUE(file.eventsTerminated);
    EXPECT_EQ(file.last.flags, 9u);
    EXPECT_EQ(file.last.channel, 3);
    // A single name, not an array: no code, the call is made.
    EXPECT_EQ(svc.callOn(id, "mediaFile.create", "{\"info\":{" + times + ",\"Events\":\"VideoMotion\"}}")
                  .response["result"],
              true);
    EXPECT_EQ(file.events, "");

    const struct {
        std::string info;
        uint32_t error;
    } refused[] = {
        {times + R"(,"Events":["x"],"Type":"")", kInvalidParam},
        {times + R"(,"Events":[])", kInvalidParam},
        {times + R"(,"Events":{})", kInvalidParam},
        {times + R"(,"Events":null)", kInvalidParam},
        {R"("StartTime":"2024-05-06 25:00:00","EndTime":"2024-05-06","WorkDir":"/w","Events":[1])", kInvalidParam},
        {R"("StartTime":"2024-05-06","WorkDir":"/w","Events":[1])", kInvalidParam},
        {R"("StartTime":"2024-05-06","EndTime":"2024-05-06","Events":[1])", kInvalidParam},
    };
    for (const auto& r : refused) {
        a = svc.callOn(id, "mediaFile.create", "{\"info\":{" + r.info + "}}");
        EXPECT_EQ(a.response["result"], false) << r.info;
        EXPECT_EQ(a.error, r.error) << r.info;
    }
    EXPECT_EQ(svc.call("mediaFile.create", "{\"info\":{" + times + ",\"Events\":[1]}}").error, kInvalidRequest);
    EXPECT_EQ(svc.callOn(id + 1, "mediaFile.create", "{\"info\":{" + times + ",\"Events\":[1]}}").error,
              kInvalidParam);

    const struct {
        const char* params;
        int32_t offset;
    } seeks[] = {{R"({"offset":-2.9,"from":1})", -2}, {R"({"offset":2.9})", 2}, {R"({"offset":1e300})", INT32_MAX},
                 {R"({"offset":-1e300})", INT32_MIN}, {R"({"offset":"5"})", 0}};
    for (const auto& s : seeks) {
        EXPECT_EQ(svc.callOn(id, "mediaFile.seekData", s.params).response["result"], true);
        EXPECT_EQ(file.lastOffset, s.offset) << s.params;
    }
    EXPECT_EQ(file.lastFrom, 0u);

    // A year of five digits (or a field beyond two) makes no time text.
    file.now = Infra::SystemTime{12345, 1, 2, 0, 3, 4, 5, 0};
    a = svc.callOn(id, "mediaFile.getCurrentTime", "");
    EXPECT_EQ(a.response["result"], false);
    EXPECT_FALSE(a.response.isMember("params"));
    file.now = Infra::SystemTime{2024, 1, 2, 0, 3, 4, 5, 0};
    a = svc.callOn(id, "mediaFile.getCurrentTime", "");
    EXPECT_EQ(a.response["params"]["time"], "2024-01-02 03:04:05");
}

TEST_F(StorageFakesTest, StorageBitmapsStayWithinTheirRecords)
{
    Fakes::CFakeStorage storage;
    DVRIPTest::TFakeFactory<IStorage> factory(&storage);
    Opened<CStorageService> svc;
    const std::string times = R"("startTime":"2024-05-06 00:00:00","endTime":"2024-05-06 23:59:59")";

    storage.filled = 3;
    storage.reported = 2;
    Answer a = svc.call("storage.getBitmap", "{" + times + R"(,"channelList":[1,"x",3],"accuracy":"5Minutes"})");
    EXPECT_EQ(a.response["result"], true);
    EXPECT_EQ(storage.seenChannels, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(storage.startTime, "2024-05-06 00:00:00");
    EXPECT_EQ(storage.lastAccuracy, 1);
    EXPECT_EQ(a.response["params"]["bitmapInfos"],
              J(R"([{"Channel":100,"Bitmap":"aaa"},{"Channel":101,"Bitmap":"bbb"}])"));

    // More records reported than there was room for, bitmaps without a zero.
    storage.reported = 1000;
    storage.fullBitmap = true;
    a = svc.call("storage.getBitmap", "{" + times + R"(,"channelList":[true,2,3],"accuracy":"Hour"})");
    EXPECT_EQ(storage.seenChannels, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(storage.lastAccuracy, 0);
    ASSERT_EQ(a.response["params"]["bitmapInfos"].size(), 3u);
    EXPECT_EQ(a.response["params"]["bitmapInfos"][2]["Bitmap"].asString(), std::string(4092, 'c'));
    storage.filled = 1;
    storage.reported = -5;
    a = svc.call("storage.getBitmap", "{" + times + R"(,"channelList":[1],"accuracy":"Day"})");
    EXPECT_EQ(a.response["params"]["bitmapInfos"], Json::Value(Json::arrayValue));

    for (const char* bad : {R"("startTime":"2024-05-06","endTime":"","channelList":[1],"accuracy":"Day")",
                            R"("startTime":"2024-05-06","endTime":"2024-13-01","channelList":[1],"accuracy":"Day")",
                            R"("startTime":"2024-05-06","endTime":"2024-05-06","channelList":[],"accuracy":"Day")",
                            R"("startTime":"2024-05-06","endTime":"2024-05-06","channelList":{"a":1},"accuracy":"Day")",
                            R"("startTime":"2024-05-06","endTime":"2024-05-06","channelList":[1],"accuracy":"")"}) {
        a = svc.call("storage.getBitmap", std::string("{") + bad + "}");
        EXPECT_EQ(a.error, kInvalidParam) << bad;
    }
    // A list longer than any device's channels never reaches the storage.
    std::string longList = "[0";
    for (Json::ArrayIndex i = 1; i <= CStorageService::kMaxBitmapChannels; ++i)
        longList += ",0";
    longList += "]";
    storage.seenChannels.clear();
    a = svc.call("storage.getBitmap", "{" + times + R"(,"channelList":)" + longList + R"(,"accuracy":"Day"})");
    EXPECT_EQ(a.error, kInvalidParam);
    EXPECT_TRUE(storage.seenChannels.empty());
    // Another id is not the session's storage.
    EXPECT_EQ(svc.callOn(12345, "storage.getBitmap", "{" + times + R"(,"channelList":[1],"accuracy":"Day"})").error,
              kInvalidRequest);
}

TEST_F(StorageFakesTest, DiskPartitionsAndLayouts)
{
    Fakes::CFakeDisk disk;
    Fakes::CFakeDiskFactory factory(&disk);
    Opened<CDevStorageService> svc;

    EXPECT_EQ(svc.call("devStorage.factory.instance", R"({"pointer":0})").error, kInvalidParam);
    svc.call("devStorage.factory.instance", R"({"name":"","pointer":5})");
    const uint32_t id = svc.call("devStorage.factory.instance", R"({"name":"sda","pointer":5})")
                            .response["result"]
                            .asUInt();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(factory.creates, (std::vector<std::string>{"key 5", "name sda"}));

    const struct {
        const char* params;
        const char* call;  // null: refused with 0x10070003
    } parts[] = {
        {R"({"part":3})", "add 3"},
        {R"({"part":"p"})", "add p"},
        {R"({"part":true})", "add 1"},
        {R"({"part":0})", nullptr},
        {R"({})", nullptr},
    };
    for (const auto& p : parts) {
        disk.calls.clear();
        const Answer a = svc.callOn(id, "devStorage.addPartition", p.params);
        if (p.call == nullptr) {
            EXPECT_EQ(a.error, kInvalidParam) << p.params;
            EXPECT_TRUE(disk.calls.empty());
        } else {
            EXPECT_EQ(disk.calls, std::vector<std::string>{p.call}) << p.params;
        }
    }
    disk.calls.clear();
    svc.callOn(id, "devStorage.formatPatition", "{}");
    EXPECT_EQ(disk.calls, std::vector<std::string>{"formatPartition |"});

    const struct {
        const char* layout;
        const char* call;
    } layouts[] = {
        {R"([{"fs":4,"percent":100}])", "formatDevice 4,100,0,0"},
        {R"([{"fs":0,"percent":1,"secPerClus":8,"revTotalCap":9},{"fs":2,"percent":50}])",
         "formatDevice 0,1,8,9 2,50,0,0"},
        {R"([{"fs":5,"percent":50}])", nullptr},
        {R"([{"fs":0,"percent":0}])", nullptr},
        {R"([{"percent":50}])", nullptr},
        {R"([{"fs":0,"percent":101}])", nullptr},
        {R"([{"fs":0,"percent":10},7])", nullptr},
        {R"([])", nullptr},
        {R"({})", nullptr},
    };
    for (const auto& l : layouts) {
        disk.calls.clear();
        const Answer a = svc.callOn(id, "devStorage.formatDevice", std::string(R"({"partInfo":)") + l.layout + "}");
        if (l.call == nullptr) {
            EXPECT_EQ(a.error, kInvalidParam) << l.layout;
            EXPECT_TRUE(disk.calls.empty()) << l.layout;
        } else {
            EXPECT_EQ(disk.calls, std::vector<std::string>{l.call}) << l.layout;
        }
    }
    // Layout first, then the object.
    EXPECT_EQ(svc.callOn(id + 1, "devStorage.formatDevice", R"({"partInfo":[{"fs":1,"percent":1}]})").error,
              kInvalidParam);
    EXPECT_EQ(svc.call("devStorage.formatDevice", R"({"partInfo":[{"fs":1,"percent":1}]})").error, kInvalidRequest);

    Answer a = svc.callOn(id + 7, "devStorage.wakeup", "");
    EXPECT_EQ(a.response["result"], false);
    EXPECT_EQ(a.error, kUnknown);
    EXPECT_EQ(svc.call("devStorage.wakeup").error, kInvalidRequest);
}

TEST_F(StorageFakesTest, FtpRightsFromAClearedRecord)
{
    Fakes::CFakeFtpTest ftp;
    DVRIPTest::TFakeFactory<IFtpTest> factory(&ftp);
    Opened<CFtpTestService> svc;

    for (uint8_t byte : {0, 1, 2, 3, 4, 255}) {
        ftp.authorityByte = byte;
        const Answer a = svc.callOn(77, "FtpTest.checkAuthority", R"({"name":"u"})");
        EXPECT_EQ(a.response["params"]["authority"], byte == 3 ? "ReadWrite" : "ReadOnly");
        EXPECT_EQ(a.response["params"],
                  J(std::string(R"({"access":9,"authority":")") + (byte == 3 ? "ReadWrite" : "ReadOnly") +
                    R"(","list":1,"deleteFile":0,"deleteDir":1})"));
        EXPECT_TRUE(ftp.seenClear);
    }
    EXPECT_EQ(svc.call("FtpTest.checkAuthority", R"({"name":7})").error, kInvalidParam);
    ftp.supportByte = 0x80;
    EXPECT_EQ(svc.call("FtpTest.getCaps").response["params"], J(R"({"caps":{"Support":true}})"));
    ftp.supportByte = 0;
    EXPECT_EQ(svc.call("FtpTest.getCaps").response["params"], J(R"({"caps":{"Support":false}})"));
}

} // namespace
} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
