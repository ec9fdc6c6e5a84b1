// Module initialiser of the packaging library: the start-up (and every test
// main that creates packagers) calls it once, after the component
// framework's. Safe to call more than once.
#pragma once

namespace Zolva {
namespace StreamPackage {

// Registers the "StreamPackage" and "FilePackage" factories.
void registerPackageFactories();

} // namespace StreamPackage
} // namespace Zolva
