// WAVE format tag of a descriptor audio encode type (AVI and ASF writers).
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamPackage {

uint16_t audioFormatTag(int32_t encodeType);

}  // namespace StreamPackage
}  // namespace Zolva
