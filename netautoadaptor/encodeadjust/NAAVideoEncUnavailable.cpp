// Built while the device components are not part of the build: no encoder
// bridge can be made, as with a device that has no "Encode" component.
#include "netautoadaptor/encodeadjust/NAAVideoEncIntra.h"

namespace Zolva {
namespace NetAutoAdaptor {

Component::TComPtr<INAAVideoEnc> CNAAVideoEncIntra::acquire(int, int) { return Component::TComPtr<INAAVideoEnc>(); }

}  // namespace NetAutoAdaptor
}  // namespace Zolva
