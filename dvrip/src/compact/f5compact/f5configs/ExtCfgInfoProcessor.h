// CExtCfgInfoProcessor: the 0xF5 processor of the small extended tables,
// one object per type: "SnapInfo" (the snapshot sizes and rates a
// channel's encoder offers; read-only), "Ptz" (serial PTZ settings with
// the head's protocol list), "WaterMark" ("VideoWaterMark"), "NAS" (the
// "NAS" server and "RemoteStorageLimit") and "HealthMail" ("Email"). The
// F5 forms rename members, turn lists into indexes and texts and change
// units. A NAS password leaves the device masked, and a write carrying the
// mask keeps the stored one. No state.
#pragma once

#include "dvrip/src/compact/f5compact/f5configs/CfgValueBaseProcessor.h"

namespace Zolva {
namespace DVRIP {

class CExtCfgInfoProcessor : public CCfgValueBaseProcessor {
public:
    explicit CExtCfgInfoProcessor(int type) { setType(type); }

    int Table2Cfg(Json::Value& table, int index, int type) override;
    int Cfg2Table(Json::Value& table, int index, int type) override;
    void CallBack(int) override {}

    // Stored -> F5. Each returns 1 on success, 0 on failure.
    static int Snap_Info2Table(Json::Value& table, int index);
    static int processResolutionTypes(const Json::Value& video, Json::Value& table);
    static int processFPSRange(const Json::Value& video, Json::Value& table);
    static int Cfg2PtzTable(Json::Value& table, const Json::Value& ptz, const Json::Value& list, int number);
    static int processAttribute(Json::Value& entry, const Json::Value& stored);
    // Position of the entry's "ProtocolName" in the list; -1 when absent.
    static int getProtocolIndex(const Json::Value& entry, const Json::Value& list);
    static int WaterMark2Table(Json::Value& entry, const Json::Value& stored);
    static int CfgFTPServer2Table(Json::Value& table, const Json::Value& nas);
    static int CfgFTPApp2Table(Json::Value& table, const Json::Value& limit);
    static int processNASChnTimeC2T(const Json::Value& channels, Json::Value& chnTime);
    static int timeschedule2ChnTime(const Json::Value& section, Json::Value& target);
    static int Cfg2HealthMailTable(Json::Value& table, const Json::Value& email);

    // F5 -> stored.
    static int PtzTable2Cfg(const Json::Value& table, Json::Value& ptz);
    static int Table2WaterMark(const Json::Value& entry, Json::Value& stored);
    static int FTPServerTable2Cfg(const Json::Value& table, Json::Value& nas);
    static int FTPAppTable2Cfg(const Json::Value& table, Json::Value& limit);
    static int processNASChnTimeT2C(Json::Value& channels, const Json::Value& chnTime);
    static int chnTime2TimeSchedule(Json::Value& section, const Json::Value& f5);
    // Refuses (0, nothing written) an interval whose seconds leave 32 bits.
    static int HealthMailTable2Cfg(const Json::Value& table, Json::Value& email);

    // Indexes in the serial attribute tables; -1 when not there.
    static int getBaudIndex(int baud);
    static int getDataBitsIndex(int bits);
    static int getParityIndex(const char* parity);
    static int getStopBitsIndex(const char* stopBits);
};

}  // namespace DVRIP
}  // namespace Zolva
