// The answer of every interface operation that this device does not
// implement: last error 0x10030010 ("not implemented") and false.
#pragma once

namespace Zolva {
namespace Local {

bool notImplemented();

} // namespace Local
} // namespace Zolva
