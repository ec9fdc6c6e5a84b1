// createCfgProcessor: the processor of a 0xF5 configuration type.
#pragma once

namespace Zolva {
namespace DVRIP {

class CCfgValueBaseProcessor;

// A new processor of the class that serves the type, with that type set;
// null for a type outside 0..22. The caller owns the object.
CCfgValueBaseProcessor* createCfgProcessor(int type);

}  // namespace DVRIP
}  // namespace Zolva
