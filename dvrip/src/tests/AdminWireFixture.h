// The real DVRIP service of the login tests, talked to by an independent
// client: the administration client (admin_wire.py) or the peripheral
// client (peripheral_wire.py). A scenario may stop at "WAIT <tag>" lines;
// the test's step for that tag runs, then the client goes on.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>

#include "app/local/LocalClient.h"
#include "dvrip/src/auth/tests/LoginFixture.h"

namespace Zolva {
namespace DVRIP {
namespace AdminTest {

// While it lives, logins make clients that hold every right but the ones
// it names.
class CLackingRightClientFactory : public Component::IClient::IFactory {
public:
    explicit CLackingRightClientFactory(std::initializer_list<const char*> rights) : m_rights(rights.begin(), rights.end())
    {
        registerFactory(Component::IClient::iid());
    }
    ~CLackingRightClientFactory() override { unregisterFactory(Component::IClient::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(const Component::ServerInfo&) override
    {
        return new Client(Component::CLocalClient::nextId(), m_rights);
    }

private:
    class Client : public Component::CLocalClient {
    public:
        Client(int id, const std::set<std::string>& lacking) : CLocalClient(id), m_lacking(lacking) {}
        bool hasAuthority(const char* right) override { return m_lacking.count(right) == 0; }

    private:
        std::set<std::string> m_lacking;
    };

    std::set<std::string> m_rights;
};

class AdminWireFixture : public LoginTest::LoginFixture {
protected:
    using Steps = std::map<std::string, std::function<void()>>;

    // Runs a scenario of the administration client to its end; its output.
    std::string runAdmin(const std::string& scenario, const Steps& steps = Steps())
    {
        return runClient("admin_wire.py", scenario, steps);
    }

    // The same with the peripheral client.
    std::string runPeripheral(const std::string& scenario, const Steps& steps = Steps())
    {
        return runClient("peripheral_wire.py", scenario, steps);
    }

    std::string runClient(const char* script, const std::string& scenario, const Steps& steps)
    {
        size_t before = connections();
        std::string cmd = std::string("python3 '" VL_SOURCE_DIR "/dvrip/src/tests/") + script + "' " +
                          std::to_string(m_port) + " '" + LoginTest::kUser + "' '" + LoginTest::kPassword + "' '" +
                          m_dir.path + "' " + scenario + " 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        EXPECT_NE(p, nullptr);
        if (p == nullptr)
            return std::string();
        std::string out;
        char line[1024];
        while (std::fgets(line, sizeof line, p) != nullptr) {
            out += line;
            std::string text(line);
            if (text.compare(0, 5, "WAIT ") != 0)
                continue;
            std::string tag = text.substr(5);
            while (!tag.empty() && (tag.back() == '\n' || tag.back() == '\r'))
                tag.pop_back();
            auto step = steps.find(tag);
            EXPECT_NE(step, steps.end()) << "no step for " << tag;
            if (step != steps.end())
                step->second();
            m_dir.write("release." + tag, "");
        }
        int rc = ::pclose(p);
        EXPECT_EQ(rc, 0) << cmd << "\n" << out;
        waitConnectionsGone(before);
        return out;
    }

    // A list type that names the white list and no other test's file.
    static std::string listKind(const char* what = "")
    {
        return std::string("WhiteList_") + what + std::to_string(::getpid());
    }
};

}  // namespace AdminTest
}  // namespace DVRIP
}  // namespace Zolva
