// CfgDspEncodeCapProcessor: the 0xF5 processor of "DspEncodeCap", what the
// encoder of a channel can do, in the older layout F5 clients expect: bit
// masks and lists indexed by resolution number, built from the encoder
// component's JSON capabilities for the stored "Encode" entry. Read-only;
// no state.
#pragma once

#include "dvrip/src/compact/f5compact/f5configs/CfgValueBaseProcessor.h"

namespace Zolva {
namespace DVRIP {

class CfgDspEncodeCapProcessor : public CCfgValueBaseProcessor {
public:
    explicit CfgDspEncodeCapProcessor(int type) { setType(type); }

    int Table2Cfg(Json::Value&, int, int) override { return 0; }
    int Cfg2Table(Json::Value& table, int index, int type) override;
    void CallBack(int ret) override;

    // The encoder's capabilities for encode[index] (index >= 0), or for the
    // whole encode table (index < 0). False (logged under `function`) when
    // there is no encoder component, no such entry or no answer.
    static bool getDspEncodeCaps(int index, const Json::Value& encode, Json::Value& caps, const char* function);
    // caps (one element per channel) -> the F5 table: one entry when caps
    // has one element, else an array of them. False unless caps is an array.
    static bool dsp2Table(Json::Value& table, const Json::Value& caps);
    // Bit n for each video standard n that the product definition lists.
    static bool getLocalVideoStandardMsk(int& mask);

    // One entry's members from one capability element (or stream format).
    static bool imageSize2Table(Json::Value& entry, const Json::Value& element);
    static bool encodeMode2Table(Json::Value& entry, const Json::Value& element);
    static bool streamCap2Table(Json::Value& entry, const Json::Value& element);
    static bool imageSizeAssi2Table(Json::Value& entry, const Json::Value& element);
    static bool resolutionFps2Table(Json::Value& entry, const Json::Value& format, bool main);
};

}  // namespace DVRIP
}  // namespace Zolva
