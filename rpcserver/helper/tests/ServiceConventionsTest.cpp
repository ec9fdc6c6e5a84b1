#include <gtest/gtest.h>
#include <json/value.h>

#include "infra/component/ComponentModule.h"
#include "rpcserver/helper/ServiceConventions.h"

namespace Zolva {
namespace RPCServer {
namespace vl_test_ServiceConventionsTest {

class ICounted : public virtual Component::IUnknown {
public:
    static const char* iid() { return "Fake::Counted"; }
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
        virtual bool query(int& channels) = 0;
    };
};

class CCountedFactory : public ICounted::IFactory {
public:
    explicit CCountedFactory(bool answer) : m_answer(answer) { registerFactory(ICounted::iid()); }
    ~CCountedFactory() override { unregisterFactory(ICounted::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create() override { return nullptr; }
    bool query(int& channels) override
    {
        channels = 6;
        return m_answer;
    }

private:
    bool m_answer;
};

TEST(ServiceConventionsTest, FactoryCollect)
{
    Component::initComponentFramework();
    Json::Value response;
    answerFactoryCollect<ICounted>(response);
    EXPECT_EQ(response["result"], false);
    EXPECT_EQ(response["params"]["channels"], 0);
    {
        CCountedFactory factory(true);
        answerFactoryCollect<ICounted>(response);
        EXPECT_EQ(response["result"], true);
        EXPECT_EQ(response["params"]["channels"], 6);
    }
    CCountedFactory refusing(false);
    answerFactoryCollect<ICounted>(response);
    EXPECT_EQ(response["result"], false);
    EXPECT_EQ(response["params"]["channels"], 0);
}

} // namespace
} // namespace RPCServer
} // namespace Zolva
