// "devVideoInput" over the program's JSON-RPC server, judged by the Python
// client of the group.
#include "rpcserver/host/tests/RpcHostFixture.h"

namespace Zolva {
namespace RPCServer {
namespace vl_test_DevVideoInputServiceTest {

class DevVideoInputServiceTest : public RpcHostFixture {};

TEST_F(DevVideoInputServiceTest, ReachableWithTheDevicesVideoInput)
{
    startHost();
    EXPECT_EQ(runClient("rpcserver/media/tests/media_client.py", "videoin"), 0);
}

} // namespace
} // namespace RPCServer
} // namespace Zolva
