// Version record that a component fills when asked for its version: name,
// three-part number, source-tree revision and build date.
#pragma once

#include "infra/infra3/SystemTime.h"

namespace Zolva {
namespace Infra {

struct CVersion {
    // `revision` is a number ("123") or a keyword text ("$Rev: 23572 $");
    // `date` is a compiler build date such as "Mar  2 2018".
    CVersion(const char* name, int major, int minor, int revision,
             const char* revisionText, const char* date);

    char name[32];
    int major;
    int minor;
    int revision;
    int svnRevision;
    SystemTime date; // year, month and day; the other fields 0
};

} // namespace Infra
} // namespace Zolva
