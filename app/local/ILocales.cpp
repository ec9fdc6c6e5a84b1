#include "app/local/ILocales.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Manager {

using Local::notImplemented;

bool ILocales::isHoliday(const Infra::CTime&) { return notImplemented(); }

std::string ILocales::translate(const std::string& text)
{
    notImplemented();
    return text;
}

} // namespace Manager
} // namespace Zolva
