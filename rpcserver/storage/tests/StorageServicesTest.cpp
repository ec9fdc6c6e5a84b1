// The storage services over the program's JSON-RPC server, judged by the
// Python client of the group: the answers without components, file bytes
// in binary parts and record-information subscriptions over the tests' own
// components.
#include "rpcserver/host/tests/RpcHostFixture.h"
#include "rpcserver/storage/tests/StorageFakes.h"

namespace Zolva {
namespace RPCServer {
namespace vl_test_StorageServicesTest {

const char kClient[] = "rpcserver/storage/tests/storage_client.py";

class StorageServicesTest : public RpcHostFixture {};

TEST_F(StorageServicesTest, AnswersWithoutComponents)
{
    startHost();
    EXPECT_EQ(runClient(kClient, "table"), 0);
}

TEST_F(StorageServicesTest, FileBytesBothWays)
{
    Storage::Fakes::CFakeMediaFile file;
    Storage::Fakes::CFakeMediaFileFactory factory(&file);
    startHost();
    EXPECT_EQ(runClient(kClient, "binary"), 0);
    EXPECT_EQ(factory.creates, std::vector<std::string>{"(/rec/a.dav,dav)"});
}

TEST_F(StorageServicesTest, RecordInfoSubscriptions)
{
    Storage::Fakes::CFakeStorage storage;
    DVRIPTest::TFakeFactory<Storage::IStorage> factory(&storage);
    startHost();
    EXPECT_EQ(runClient(kClient, "recordinfo"), 0);
    // 7 once for two subscriptions, 0, 9 and 11.
    EXPECT_EQ(storage.attachCalls.load(), 4);
    // The session's end gives back what stayed attached (proc 0 and 11):
    // after it no event reaches the service.
    EXPECT_TRUE(waitFor([&] { return storage.attached() == 0; }));
    EXPECT_EQ(storage.detachCalls.load(), 5);
    Json::Value info;
    EXPECT_FALSE(storage.fire(info));
}

} // namespace
} // namespace RPCServer
} // namespace Zolva
