// Record::IRecordManager ("RecordManager"): the device's recorder: starts
// and stops recording per device or channel, tells the state, and reports
// every record file it writes to the file procedures attached with a filter.
// No component of this device implements it (nothing records here);
// callers look it up and take their failure path when it is missing. Every
// operation of the base sets the last error 0x10030010 and answers false.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Stream {
class CMediaFrame;
}

namespace Record {

class IRecordManager : public Component::IUnknown {
public:
    // Receives one record file: its information (an object with at least
    // "Channel" and "Events") and its frame.
    typedef Infra::TFunction2<void, const Json::Value&, const Stream::CMediaFrame&> FileProc;
    // attachFileProc and detachFileProc as callables: (filter, procedure).
    typedef Infra::TFunction2<bool, const Json::Value&, const FileProc&> FileProcFn;

    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "RecordManager"; }

    virtual bool start();
    virtual bool stop();
    // Whether the channel (counted from 0) records now.
    virtual bool getState(int channel, bool& recording);
    virtual bool startChannel(int channel);
    virtual bool stopChannel(int channel);
    // The procedure receives the record files the filter selects until it
    // is detached with the same filter.
    virtual bool attachFileProc(const Json::Value& filter, const FileProc& proc);
    virtual bool detachFileProc(const Json::Value& filter, const FileProc& proc);
    virtual bool getStateAll(Json::Value& state);
    virtual bool getCaps(Json::Value& caps);
    // Writes out what the channel's stream of that type holds.
    virtual bool flush(int channel, const char* streamType);
};

} // namespace Record
} // namespace Zolva
