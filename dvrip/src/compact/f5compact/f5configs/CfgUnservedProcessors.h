// The processors of "SpotMatrix", "SplitTour" and "SystemAttr": this device
// serves none of them, so every conversion fails (the client gets result 1)
// and nothing is read or written.
#pragma once

#include "dvrip/src/compact/f5compact/f5configs/CfgValueBaseProcessor.h"

namespace Zolva {
namespace DVRIP {

class CCfgUnservedProcessor : public CCfgValueBaseProcessor {
public:
    explicit CCfgUnservedProcessor(int type) { setType(type); }

    int Table2Cfg(Json::Value&, int, int) override { return 0; }
    int Cfg2Table(Json::Value&, int, int) override { return 0; }
    void CallBack(int) override {}
};

class CfgSpotMatrixProcessor : public CCfgUnservedProcessor {
public:
    explicit CfgSpotMatrixProcessor(int type) : CCfgUnservedProcessor(type) {}
};

class CfgSplitTourProcessor : public CCfgUnservedProcessor {
public:
    explicit CfgSplitTourProcessor(int type) : CCfgUnservedProcessor(type) {}
};

class CfgSystemAttrProcessor : public CCfgUnservedProcessor {
public:
    explicit CfgSystemAttrProcessor(int type) : CCfgUnservedProcessor(type) {}
};

}  // namespace DVRIP
}  // namespace Zolva
