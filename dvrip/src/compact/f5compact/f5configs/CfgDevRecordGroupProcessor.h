// CfgDevRecordGroupProcessor: the 0xF5 processor of "DevRecordGroup". A
// read lists every channel of the device: the camera that feeds it (logic
// device manager), its name ("VideoIn"), the storage group it records to
// ("StorageGroup") and whether the record manager records it. A write is
// acknowledged and changes nothing. No state.
#pragma once

#include "dvrip/src/compact/f5compact/f5configs/CfgValueBaseProcessor.h"

namespace Zolva {
namespace DVRIP {

class CfgDevRecordGroupProcessor : public CCfgValueBaseProcessor {
public:
    explicit CfgDevRecordGroupProcessor(int type);

    int Table2Cfg(Json::Value&, int, int) override { return 1; }
    // Element i of table for channel index i, whatever the index asked;
    // a channel without a usable camera entry keeps its element.
    int Cfg2Table(Json::Value& table, int index, int type) override;
    void CallBack(int ret) override;
};

}  // namespace DVRIP
}  // namespace Zolva
