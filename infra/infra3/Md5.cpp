#include "infra/infra3/Md5.h"

#include <cstring>

#include <openssl/evp.h>

#include "infra/infra3/Assert.h"

namespace Zolva {
namespace Utils {

struct CMd5::Internal {
    EVP_MD_CTX* ctx = nullptr;
    unsigned char digest[16] = {};
    bool started = false;  // ctx holds a digest in progress
    bool finished = false; // digest holds the finished value
    bool failed = false;   // the library refused a step of this digest
};

namespace {

bool restart(EVP_MD_CTX* ctx)
{
    return ctx && EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) == 1;
}

} // namespace

CMd5::CMd5() : m_internal(new Internal)
{
    m_internal->ctx = EVP_MD_CTX_new();
    init();
}

CMd5::~CMd5()
{
    EVP_MD_CTX_free(m_internal->ctx);
    delete m_internal;
}

void CMd5::init()
{
    m_internal->finished = false;
    std::memset(m_internal->digest, 0, sizeof m_internal->digest);
    m_internal->started = restart(m_internal->ctx);
    m_internal->failed = !m_internal->started;
}

void CMd5::update(const unsigned char* data, size_t count)
{
    if (!data || count == 0) return;
    if (m_internal->finished) init();
    if (m_internal->started && EVP_DigestUpdate(m_internal->ctx, data, count) != 1)
        m_internal->failed = true;
}

void CMd5::update(const char* data, size_t count)
{
    update(reinterpret_cast<const unsigned char*>(data), count);
}

bool CMd5::hex(char* hash)
{
    ZOLVA_ASSERT(hash != NULL);
    if (!m_internal->finished) {
        unsigned int len = 0;
        if (m_internal->failed || !m_internal->started ||
            EVP_DigestFinal_ex(m_internal->ctx, m_internal->digest, &len) != 1 || len != sizeof m_internal->digest) {
            std::memset(m_internal->digest, 0, sizeof m_internal->digest);
            m_internal->failed = true;
        }
        m_internal->started = false;
        m_internal->finished = true;
    }
    if (m_internal->failed)
        return false;
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        hash[2 * i] = digits[m_internal->digest[i] >> 4];
        hash[2 * i + 1] = digits[m_internal->digest[i] & 15];
    }
    return true;
}

} // namespace Utils
} // namespace Zolva
