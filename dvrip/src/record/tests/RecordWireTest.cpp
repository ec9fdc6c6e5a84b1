// The recording and log queries and a record transfer start on the real
// DVRIP service after a real login, with the independent Python client:
// this device's answers byte for byte for 16 and 17 channels, the query
// channel of a search as the finder is asked for it, and the log queries.
#include "dvrip/src/record/tests/RecordFakes.h"
#include "dvrip/src/tests/AdminWireFixture.h"
#include "dvrip/src/tests/CoreTestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace AdminTest {
namespace vl_test_RecordWireTest {

// The finder and the storage outlive the service: a connection's handler
// closes its finder when it goes, which may be after the client has gone
// and the test body has ended, until TearDown stops the service.
class RecordWireTest : public AdminWireFixture {
protected:
    RecordTest::FakeFinder finder;
    RecordTest::FakeDirs storage;
};

const char kClient[] = "../record/tests/record_wire.py";

TEST_F(RecordWireTest, ThisDevicesAnswers)
{
    start();
    for (int channels : {16, 17}) {
        CoreTest::ChannelCount count(channels);
        runClient(kClient, "records " + std::to_string(channels), Steps());
    }
    runClient(kClient, "logs", Steps());
}

TEST_F(RecordWireTest, QueryChannels)
{
    start();
    RecordTest::FakeFinderFactory finderFactory(&finder);
    DVRIPTest::TFakeFactory<Storage::IStorage> storageFactory(&storage);
    struct Case {
        int channels;
        int high;
        int low;
        int expected;
    };
    const Case cases[] = {{16, 0, 255, -1}, {16, 0, 3, 2}, {16, 0, 0, -1}, {16, 1, 3, 2}, {300, 1, 2, 257}};
    for (const Case& c : cases) {
        CoreTest::ChannelCount count(c.channels);
        finder.conditions.clear();
        runClient(kClient, "channels " + std::to_string(c.high) + " " + std::to_string(c.low), Steps());
        ASSERT_EQ(finder.conditions.size(), 1u) << c.channels << " " << c.low;
        EXPECT_EQ(finder.conditions[0]["Channel"].asInt(), c.expected) << c.channels << " " << c.low;
    }
}

}  // namespace
}  // namespace AdminTest
}  // namespace DVRIP
}  // namespace Zolva
