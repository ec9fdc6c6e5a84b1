// Module initialiser of the component framework. The start-up (and every
// test main that looks components up) calls it once, before the other
// modules' initialisers construct and register their factories.
#pragma once

namespace Zolva {
namespace Component {

// Registers the component error texts and brings up the client list with
// its periodic idle check. Safe to call more than once.
void initComponentFramework();

}  // namespace Component
}  // namespace Zolva
