#include "streampackage/PackageModule.h"

#include "streampackage/StreamPackageImpl.h"

namespace Zolva {
namespace StreamPackage {

void registerPackageFactories()
{
    // Both live until the end of the program and unregister there.
    static CStreamPackage::CFactory streamFactory;
    static CFilePackage::CFactory fileFactory;
}

} // namespace StreamPackage
} // namespace Zolva
