// MD5 digest (RFC 1321) computed incrementally and written as lowercase
// hexadecimal text. Owns its digest context; one object serves one thread
// at a time.
#pragma once

#include <cstddef>

namespace Zolva {
namespace Utils {

class CMd5 {
public:
    CMd5();
    ~CMd5();
    CMd5(const CMd5&) = delete;
    CMd5& operator=(const CMd5&) = delete;

    // Starts a new digest and forgets a finished one.
    void init();
    // Adds bytes; nothing for null bytes or a count of 0. After hex() the
    // finished digest is discarded first, so the bytes start a new one.
    void update(const unsigned char* data, size_t count);
    void update(const char* data, size_t count);
    // Finishes the digest once and writes its 32 hex digits into `hash`
    // without a terminator. Repeated calls write the same text. False, with
    // nothing written, when the crypto library gave no MD5 (a system that
    // forbids it): a stand-in text would make every digest alike, and a
    // caller comparing digests must refuse instead.
    bool hex(char* hash);

private:
    struct Internal;
    Internal* m_internal;
};

} // namespace Utils
} // namespace Zolva
