// The last internal code an operation of the stream analyzer failed with,
// and the interface through which it is read.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamParser {

class IGetError {
public:
    virtual ~IGetError() = default;
    virtual int32_t getError() = 0;
};

class CError {
public:
    virtual ~CError() = default;
    void set(int32_t code) { m_code = code; }
    int32_t get() const { return m_code; }

private:
    int32_t m_code = 0;
};

} // namespace StreamParser
} // namespace Zolva
