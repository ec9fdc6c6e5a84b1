// The credential text of a login request and the DES decoding of the
// values (the DES itself is checked against its reference elsewhere).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dvrip/src/auth/DesCipher.h"
#include "dvrip/src/auth/LoginCredentials.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_LoginCredentialsTest {

struct Parsed {
    bool ok;
    std::string user;
    std::string password;
};

Parsed parse(const std::string& text)
{
    uint8_t user[kCredentialLimit] = {};
    uint8_t password[kCredentialLimit] = {};
    size_t userLength = kCredentialLimit, passwordLength = kCredentialLimit;
    Parsed p;
    p.ok = parseUserAndPassword(reinterpret_cast<const uint8_t*>(text.data()), text.size(), user, userLength,
                                password, passwordLength);
    if (p.ok) {
        p.user.assign(reinterpret_cast<char*>(user), userLength);
        p.password.assign(reinterpret_cast<char*>(password), passwordLength);
    }
    return p;
}

TEST(LoginCredentials, TextForms)
{
    struct Case {
        std::string text;
        bool ok;
        std::string user, password;
    } cases[] = {
        {"admin&&secret", true, "admin", "secret"},
        {"admin&&secret&&rest", true, "admin", "secret"},
        {"admin&&secret\nRandom:1234", true, "admin", "secret"},
        {"admin&&", true, "admin", ""},
        {"&&secret", true, "", "secret"},
        {"admin", false, "", ""},
        {"admin&&Random:1", false, "", ""},
        {std::string(127, 'u') + "&&p", true, std::string(127, 'u'), "p"},
        {std::string(128, 'u') + "&&p", false, "", ""},
        {"u&&" + std::string(127, 'p'), true, "u", std::string(127, 'p')},
        {"u&&" + std::string(128, 'p'), false, "", ""},
        {"u&&" + std::string(128, 'p') + "&&x", false, "", ""},
        {"u&&" + std::string(128, 'p') + "\nRandom:1", false, "", ""},
        // A NUL byte is searched past but kept in the value.
        {std::string("us\0r&&pw", 8), true, std::string("us\0r", 4), "pw"},
        {std::string("u&&p\0&&w", 8), true, "u", std::string("p\0", 2)},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.text);
        EXPECT_EQ(p.ok, c.ok) << c.text.substr(0, 40);
        if (c.ok) {
            EXPECT_EQ(p.user, c.user) << c.text.substr(0, 40);
            EXPECT_EQ(p.password, c.password) << c.text.substr(0, 40);
        }
    }
}

TEST(LoginCredentials, DecodingByLengthAndKey)
{
    const uint8_t key10[] = "mbvhxlzkda";
    uint8_t value[8] = {'a', 'd', 'm', 'i', 'n', 0, 0, 0};
    uint8_t coded[8];
    // Encode with triple DES (E K1, D K2, E K1), then decode in place.
    CDesCipher cipher;
    cipher.setKey(key10, 10);
    ASSERT_TRUE(cipher.isTriple());
    cipher.block(CDesCipher::encrypt, 1, value, coded);
    cipher.block(CDesCipher::decrypt, 2, coded, coded);
    cipher.block(CDesCipher::encrypt, 1, coded, coded);
    uint8_t work[8];
    std::memcpy(work, coded, 8);
    decodeCredential(work, 8, key10, 10);
    EXPECT_EQ(std::memcmp(work, value, 8), 0);

    // Eight key bytes or fewer: single DES.
    CDesCipher single;
    single.setKey(key10, 8);
    ASSERT_FALSE(single.isTriple());
    single.block(CDesCipher::encrypt, 1, value, coded);
    std::memcpy(work, coded, 8);
    decodeCredential(work, 8, key10, 8);
    EXPECT_EQ(std::memcmp(work, value, 8), 0);

    // A length that is no multiple of 8 stays as it is.
    uint8_t five[5] = {1, 2, 3, 4, 5};
    decodeCredential(five, 5, key10, 10);
    EXPECT_EQ(five[0], 1);
    EXPECT_EQ(five[4], 5);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
