// CfgEventProcessor: the 0xF5 processor of one event table ("NetAlarm",
// "Alarm", "MotionDetect", "BlindDetect", "LossDetect" keep one stored entry
// per instance; "StorageNotExist", "StorageLowSpace", "StorageFailure",
// "NetAbort", "IPConflict" a single object). Reading converts one stored
// entry; writing parks the F5 entry as pending, and CallBack merges the
// pending entries into the stored table and submits it.
//
// Lives as long as the F5 service; its mutex guards the pending table and
// is taken inside the service's lock.
#pragma once

#include <json/value.h>

#include "dvrip/src/compact/f5compact/f5configs/CfgValueBaseProcessor.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace DVRIP {

class CEventCfgConverter;

class CfgEventProcessor : public CCfgValueBaseProcessor {
public:
    explicit CfgEventProcessor(int type) { setType(type); }

    // Keeps a copy of table as the pending entry of instance index.
    int Table2Cfg(Json::Value& table, int index, int type) override;
    // Writes the F5 form of entry index (or of the single object) into table.
    int Cfg2Table(Json::Value& table, int index, int type) override;
    // Applies and clears the pending entries; ret is not used.
    void CallBack(int ret) override;

private:
    // Gives the converter channel's detection capabilities, when a
    // detection component exists for it.
    static void loadDetectCaps(CEventCfgConverter& converter, int channel);

    Infra::CMutex m_mutex;
    Json::Value m_pending;
};

}  // namespace DVRIP
}  // namespace Zolva
