// The account, system-information, upgrade, dock-user and locales services
// over the program's JSON-RPC server with the device's own components,
// judged by the Python client of the group.
#include <sys/stat.h>

#include "rpcserver/host/tests/RpcHostFixture.h"

namespace Zolva {
namespace RPCServer {
namespace vl_test_ManagerServicesTest {

const char* const kClient = "rpcserver/manager/tests/manager_client.py";

class ManagerServicesTest : public RpcHostFixture {
protected:
    int run(const char* name) { return runClient(kClient, name); }
};

TEST_F(ManagerServicesTest, PasswordsStayMaskedAndAChangedOneIsStoredAndLogsIn)
{
    startHost();
    EXPECT_EQ(run("users"), 0);
}

TEST_F(ManagerServicesTest, TheDevicesIdentityAndProductDefinition)
{
    startHost();
    EXPECT_EQ(run("magicbox"), 0);
}

TEST_F(ManagerServicesTest, AnUploadOfOneSessionIsWrittenWhole)
{
    ASSERT_EQ(::mkdir(m_dir.file("Upgrade").c_str(), 0700), 0);
    startHost();
    EXPECT_EQ(run("upgrade"), 0);
}

TEST_F(ManagerServicesTest, ServicesWithoutAComponentAnswerTheirMethodList)
{
    startHost();
    EXPECT_EQ(run("dockuser"), 0);
    EXPECT_EQ(run("locales"), 0);
}

} // namespace
} // namespace RPCServer
} // namespace Zolva
