// CEventCfgConverter: one event entry ("Alarm", "MotionDetect", "NetAbort"
// ...) between its stored form and its 0xF5 form, both ways, with the
// event-handler block and the motion grid. Its only state is the
// video-detection capabilities of the channel concerned, which decide how
// the motion grid is read. Used by one thread at a time, for one operation.
//
// Nothing read here can make it throw or grow without bound: members of
// the wrong type read as null, zero, false or "", and channel numbers
// outside the device's counts are ignored.
#pragma once

#include <string>

#include <json/value.h>

namespace Zolva {
namespace DVRIP {

class CEventCfgConverter {
public:
    CEventCfgConverter() = default;

    void setDetectCaps(const Json::Value& caps) { m_caps = caps; }
    // "V3.0" when "DetectVersion" lists it, else "V1.0".
    std::string getDetectVersion() const;
    // "MotionColumns" (kept within 1..32), 22 without one.
    int getMotionColumns() const;

    // Stored entry of the table called name -> F5 entry (members written into f5).
    void eventCfg2Table(const char* name, Json::Value& f5, const Json::Value& stored) const;
    // F5 entry -> stored entry; members the F5 form does not carry stay,
    // "EventHandler" is rebuilt.
    void table2EventCfg(Json::Value& stored, const char* name, const Json::Value& f5) const;

    static void eventHandler2Table(Json::Value& f5Handler, const Json::Value& storedHandler);
    static void table2EventHandler(Json::Value& storedHandler, const Json::Value& f5Handler);

    // Row masks -> rows {"En": 32 characters "0"/"1", column 0 first}.
    static void regionMasks2Strings(Json::Value& f5Region, const Json::Value& storedRegion);
    // Rows of "0"/"1" texts -> row masks written over the first rows of
    // storedRegion; characters after the 32nd are ignored.
    static void regionStrings2Masks(Json::Value& storedRegion, const Json::Value& f5Region);
    // Mirrors the low `columns` bits of every row; false for a null or
    // non-array region.
    static bool reverseRegionBits(Json::Value& region, int columns);

private:
    Json::Value m_caps;
};

}  // namespace DVRIP
}  // namespace Zolva
