#include "platform/capture/WindowTaskName.h"

#include <cstdlib>

namespace Zolva {
namespace Platform {

std::string windowTaskName(const DesktopWindow& window)
{
    return std::to_string(window.owner) + "#" + window.title;
}

void splitWindowTaskName(const std::string& name, int64_t& owner, std::string& title)
{
    const size_t hash = name.find('#');
    const std::string number = hash == std::string::npos ? name : name.substr(0, hash);
    title = hash == std::string::npos ? name : name.substr(hash + 1);
    // strtoll stops at the first character that is not part of a number,
    // like the atol the stored names were made for.
    owner = std::strtoll(number.c_str(), nullptr, 10);
}

bool matchesWindowTaskName(const DesktopWindow& window, int64_t owner, const std::string& title)
{
    return window.owner == owner && window.title == title;
}

} // namespace Platform
} // namespace Zolva
