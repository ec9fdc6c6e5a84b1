// Secrets in configuration tables: masked on the way out, restored from
// the stored table when a client writes the mask back.
#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/ConfigSecrets.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Manager {
namespace vl_test_ConfigSecretsTest {

Json::Value J(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

TEST(ConfigSecretsTest, MaskAndRestore)
{
    Json::Value service = J(R"({"SrvName":"Vistrel","Name":"admin","Password":"a`bcd",)"
                            R"("Remote":[{"AuthPassword":"x"},{"PassWord":""}],"PasswordType":"Plain"})");
    const Json::Value stored = service;
    maskConfigSecrets("Service", service);
    EXPECT_EQ(service["Password"], Json::Value(kSecretMask));
    EXPECT_EQ(service["Remote"][0]["AuthPassword"], Json::Value(kSecretMask));
    EXPECT_EQ(service["Remote"][1]["PassWord"], Json::Value(""));  // nothing to hide
    EXPECT_EQ(service["PasswordType"], Json::Value("Plain"));
    EXPECT_EQ(service["Name"], Json::Value("admin"));

    // A table written back with the mask keeps the stored secrets.
    Json::Value back = service;
    back["Name"] = "root";
    restoreConfigSecrets("Service", back, stored);
    Json::Value expected = stored;
    expected["Name"] = "root";
    EXPECT_EQ(back, expected);

    // A new secret passes; a mask with nothing stored is not stored.
    Json::Value fresh = J(R"({"Password":"new","Other":{"Password":"******"}})");
    restoreConfigSecrets("Service", fresh, stored);
    EXPECT_EQ(fresh, J(R"({"Password":"new","Other":{}})"));

    Json::Value single("abc");
    maskConfigSecrets("Service.Password", single);
    EXPECT_EQ(single, Json::Value(kSecretMask));
    restoreConfigSecrets("Service.Password", single, Json::Value("abc"));
    EXPECT_EQ(single, Json::Value("abc"));
    Json::Value plain("abc");
    maskConfigSecrets("Service.Name", plain);
    EXPECT_EQ(plain, Json::Value("abc"));
}

} // namespace
} // namespace Manager
} // namespace Zolva
