// CfgEncodeProcessor: the 0xF5 processor of "Encode". Its F5 table gathers
// per channel what four stored tables keep apart: the stream formats of
// "Encode", the name of "VideoIn", the title overlays and privacy covers of
// "VideoWidget" and the picture adjustment of "VideoColor". It always
// covers all channels; colours and rectangles are structures on the F5
// side and arrays when stored, and frame rates below one are sent as
// negative seconds per frame. No state.
//
// The conversions write through places that never replace a stored value
// of another kind; members of the wrong type are skipped.
#pragma once

#include <string>

#include "dvrip/src/compact/f5compact/f5configs/CfgValueBaseProcessor.h"

namespace Zolva {
namespace DVRIP {

class CfgEncodeProcessor : public CCfgValueBaseProcessor {
public:
    explicit CfgEncodeProcessor(int type) { setType(type); }

    // Converts a table (a single object stands for channel 1) into each of
    // the four stored tables and submits them in turn; a refused submission
    // stops the later ones and fails the request.
    int Table2Cfg(Json::Value& table, int index, int type) override;
    int Cfg2Table(Json::Value& table, int index, int type) override;
    void CallBack(int) override {}

    // Stored -> F5; table is the F5 table of all channels.
    static bool videoIn2Table(Json::Value& table, const Json::Value& videoIn);
    static bool encode2Table(Json::Value& table, const Json::Value& encode);
    static bool videoWidget2Table(Json::Value& table, const Json::Value& videoWidget);
    static bool videoColor2Table(Json::Value& table, const Json::Value& videoColor);
    static bool processAudioE2T(Json::Value& f5, const Json::Value& streams);
    static bool processVideoE2T(Json::Value& f5, const Json::Value& streams);
    static bool processTitleE2T(Json::Value& f5, const Json::Value& title);
    static bool processCoverE2T(Json::Value& f5, const Json::Value& covers);
    static bool colorArray2Struct(Json::Value& f5, const Json::Value& colour);
    static bool rectArray2Struct(Json::Value& f5, const Json::Value& rect);
    // A real rate above 0: its integer part from 1 up, else -(seconds per
    // frame, rounded). Any other value is refused and f5 left as it was.
    static bool processFPSE2T(Json::Value& f5, const Json::Value& fps);

    // F5 -> stored; t is an array of channel elements.
    static bool table2VideoIn(const Json::Value& t, Json::Value& videoIn);
    static bool table2Encode(const Json::Value& t, Json::Value& encode);
    static bool table2VideoWidget(const Json::Value& t, Json::Value& videoWidget);
    static bool table2VideoColor(const Json::Value& t, Json::Value& videoColor);
    // compression: the stored audio compression for every stream, or null
    // to leave it.
    static bool processAudioT2E(const Json::Value& f5, Json::Value& streams, const std::string* compression);
    static bool processVideoT2E(const Json::Value& f5, Json::Value& streams);
    static bool processTitleT2E(const Json::Value& f5, Json::Value& title);
    static bool processsCoverT2E(const Json::Value& f5, Json::Value& covers);
    static bool colorStruct2Array(const Json::Value& f5, Json::Value& colour);
    static bool rectStruct2Array(const Json::Value& f5, Json::Value& rect);
    // An integer n: n frames per second from 0 up, 1/-n below (INT_MIN,
    // which has no positive counterpart, is refused).
    static bool processFPST2E(const Json::Value& f5, Json::Value& fps);
};

}  // namespace DVRIP
}  // namespace Zolva
