// CCfgValueBaseProcessor: base of the 0xF5 configuration processors. A
// processor converts between the F5 form of one configuration type (what a
// client sends and receives) and the device's stored tables, read and
// written through the configuration manager. The base keeps the
// processor's type and checks the type and channel of every request.
//
// To add a processor: derive from this class, set the type in the
// constructor, define the three conversions, and give the type a row in
// createCfgProcessor. Processors are entered only from the F5 service while
// it holds its lock (the DVRIP service thread).
#pragma once

#include "infra/component/ComPtr.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Manager {
class IConfigManager;
}

namespace DVRIP {

class CCfgValueBaseProcessor {
public:
    CCfgValueBaseProcessor() : m_type(0) {}
    virtual ~CCfgValueBaseProcessor() = default;

    CCfgValueBaseProcessor(const CCfgValueBaseProcessor&) = delete;
    CCfgValueBaseProcessor& operator=(const CCfgValueBaseProcessor&) = delete;

    // SetConfig: applies the F5 table to the stored configuration. index is
    // the channel counted from 0. Non-zero is success.
    virtual int Table2Cfg(Json::Value& table, int index, int type) = 0;
    // GetConfig: fills the F5 table from the stored configuration.
    virtual int Cfg2Table(Json::Value& table, int index, int type) = 0;
    // Called by the service right after every Table2Cfg with its result.
    virtual void CallBack(int ret) = 0;

    // Keeps type when it lies in 0..22, else -1.
    void setType(int type);
    int getType() const { return m_type; }

    // 1 when type is the processor's own and index a valid instance of it:
    // below the alarm-input count for "NetAlarm" and "Alarm", below the
    // channel count for the others; else 0. The table is not examined.
    int CheckRequest(int type, int index, const Json::Value& table);

protected:
    // What every conversion does first: a trace line and CheckRequest once
    // more. False (with the failure logged) when the request is refused.
    bool checkConversion(const char* function, int index, int type, const Json::Value& table);

    // The configuration manager of the running process; empty (with the
    // failure logged, naming it as `what`) when there is none.
    static Component::TComPtr<Manager::IConfigManager> configManager(const char* function,
                                                                     const char* what = "config manager");

    // The stored table `name`; false (with "Failed to get <what>!" logged)
    // when it cannot be read or is not stored.
    static bool readStored(const Component::TComPtr<Manager::IConfigManager>& config, const char* name,
                           Json::Value& table, const char* function, const char* what);
    // Logs "Failed to get <what>!" at error level for `function`.
    static void logGetFailure(const char* function, const char* what);

    // setConfig with a caller word that is not the local one, so the
    // configuration manager acknowledges the table without storing it.
    static bool submit(const Component::TComPtr<Manager::IConfigManager>& config, const char* name,
                       const Json::Value& table, int callerWord);

private:
    int m_type;
};

}  // namespace DVRIP
}  // namespace Zolva
