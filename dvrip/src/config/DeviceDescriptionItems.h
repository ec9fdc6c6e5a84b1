// The device-description items of the 0xF4 protocol.
#pragma once

namespace Zolva {
namespace DVRIP {
namespace Config {

struct F4Request;

int onQueryVideoStandard(F4Request& request);
int onSetVideoStandard(F4Request& request);
int onQueryRecordGeneral(F4Request& request);
// Answers only for one vendor; otherwise the result word stays.
int onStreamMediaInfo(F4Request& request);
int onQuerySubmodules(F4Request& request);
int onQueryDiskDamageLevel(F4Request& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
