// "mediaFileFind" over the program's JSON-RPC server, judged by the Python
// client of the group.
#include "rpcserver/host/tests/RpcHostFixture.h"

namespace Zolva {
namespace RPCServer {
namespace vl_test_MediaFileFindServiceTest {

class MediaFileFindServiceTest : public RpcHostFixture {};

TEST_F(MediaFileFindServiceTest, FindersPerSessionOverTheDevicesOneFinder)
{
    startHost();
    EXPECT_EQ(runClient("rpcserver/storage/tests/storage_client.py", "mediafind"), 0);
}

} // namespace
} // namespace RPCServer
} // namespace Zolva
