#include "app/local/IHumanInput.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace GDI {

bool IHumanInput::input(int, int, int, int, int, int) { return Local::notImplemented(); }

} // namespace GDI
} // namespace Zolva
