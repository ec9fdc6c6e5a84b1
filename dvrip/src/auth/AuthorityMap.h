// CAuthorityMap: operation code -> the right names it needs. Filled once
// from the built-in table of the device family; read-only afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Zolva {
namespace DVRIP {

class CAuthorityMap {
public:
    CAuthorityMap();

    // Appends the names of a right text ("A&B"; empty pieces skipped).
    void add(uint32_t code, const std::string& rights);
    // Null when the code has no entry.
    const std::vector<std::string>* find(uint32_t code) const;
    size_t size() const { return m_rights.size(); }

private:
    std::map<uint32_t, std::vector<std::string>> m_rights;
};

}  // namespace DVRIP
}  // namespace Zolva
