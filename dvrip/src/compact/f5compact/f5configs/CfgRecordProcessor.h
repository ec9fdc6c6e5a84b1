// CfgRecordProcessor: the 0xF5 processor of "Record", the recording
// schedule of each video channel. Reading gives one channel's entry; writing
// merges an entry into the stored table (the entry's "Chn" chooses the
// channel) and submits it. No state.
#pragma once

#include "dvrip/src/compact/f5compact/f5configs/CfgValueBaseProcessor.h"

namespace Zolva {
namespace DVRIP {

class CfgRecordProcessor : public CCfgValueBaseProcessor {
public:
    explicit CfgRecordProcessor(int type) { setType(type); }

    int Table2Cfg(Json::Value& table, int index, int type) override;
    int Cfg2Table(Json::Value& table, int index, int type) override;
    void CallBack(int) override {}

    // stored "Record" -> the F5 entry of channel index + 1, which replaces
    // table. False unless stored is an array of at least one object per
    // channel up to index.
    static bool Cfg2RecordTable(Json::Value& table, int index, const Json::Value& stored);
    // The F5 entry table -> element "Chn" - 1 of stored; an entry without a
    // usable "Chn" changes nothing. False when stored is not an array or the
    // element is not an object.
    static bool RecordTable2Cfg(const Json::Value& table, int index, Json::Value& stored);

private:
    // Steps shared by both directions: the checks, then "Record" into stored.
    Component::TComPtr<Manager::IConfigManager> readRecord(const char* function, Json::Value& table, int index,
                                                           int type, Json::Value& stored);
};

}  // namespace DVRIP
}  // namespace Zolva
