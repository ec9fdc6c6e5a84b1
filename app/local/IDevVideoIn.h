// Media::IDevVideoIn ("DevVideoIn"): what the video input of a channel can
// do. This device answers a largest picture of 1920 x 1080; every other
// operation sets the last error 0x10030010 and answers false (the defaults).
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Media {

class IDevVideoIn : public Component::IUnknown
{
public:
    struct Size
    {
        int width;
        int height;
    };
    // Four integers in the order of the JSON array that carries them.
    struct Rect
    {
        int left;
        int top;
        int right;
        int bottom;
    };
    // Four bytes in the order of the JSON array that carries them.
    struct Color
    {
        uint8_t value[4];
    };

    class IFactory : public Component::IFactoryUnknown
    {
    public:
        // The number of channels served (getFactoryCount).
        virtual bool query(int& channels) = 0;
        virtual Component::IUnknown* create(int channel) = 0;
    };

    static const char* iid() { return "DevVideoIn"; }

    virtual bool getMaxSize(Size& size);
    virtual bool getMaxFrameRate(int width, int height, float& fps);
    virtual bool getCaps(Json::Value& caps);
    virtual bool getCoverCount(int& count);
    virtual bool getCoverType(int& type);
    virtual bool getTitleCount(int& count);
    virtual bool setColor(int brightness, int contrast, int saturation, int hue);
    virtual bool setCover(int index, bool enable, const Rect& rect, const Color& color);
    virtual bool setBackgroundColor(const Color& color);
    virtual bool ptz(int pan, int tilt, float zoom);
    virtual bool getCurrentWindow(Rect& rect);
    virtual bool setCurrentWindow(const Rect& rect);
    virtual bool enableAutoIris(bool enable);
    virtual bool adjustIris(int open);
    virtual bool generateStrobe();
    virtual bool getCapsEx(const char* name, Json::Value& caps);
    virtual bool setFishEyeEPtz(const Json::Value& params);
    virtual bool getFishEyeWinInfo(const Json::Value& winIdSet, Json::Value& winInfo);
    virtual bool autoFocus();
    virtual bool getFocusStatus(Json::Value& status);
    virtual bool adjustFocus(float focus, float zoom);
    virtual bool resetEQ();
    virtual bool adjustFocusContinuously(float focus, float zoom);
    virtual bool autoSetMargin();
    virtual bool getVideoInStatus(Json::Value& status);
    virtual bool testSyncPhaseBright(int& minBrightnessPhase, int& maxBrightnessPhase);
    virtual bool cancelTestSyncPhaseBright();
    virtual bool setVideoSource(const Json::Value& info);
    virtual bool getVideoSource(Json::Value& info);
    virtual bool getDenoiseInfo(const Json::Value& condition, Json::Value& info);
    virtual bool focusRegion(const char* mode, const Json::Value& rect);
    virtual bool stopAutoFocus();
    virtual bool getExternalSyncState(int& status);
    virtual bool setFishEyeOverlay(bool enable, Rect& region);
    virtual bool resetFocusOptions();
};

} // namespace Media
} // namespace Zolva
