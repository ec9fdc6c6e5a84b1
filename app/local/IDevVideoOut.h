// Media::IDevVideoOut ("DevVideoOut"): one video output (monitor) of the
// device, made per channel by its factory. No component of this device
// implements it; every operation of the base sets the last error
// 0x10030010 and answers false.
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Media {

class IDevVideoOut : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        // The number of outputs served (getFactoryCount).
        virtual bool query(int& channels) = 0;
        virtual Component::IUnknown* create(int channel) = 0;
    };

    static const char* iid() { return "DevVideoOut"; }

    struct Rect {
        int32_t left, top, right, bottom;
    };
    struct Color {
        uint8_t value[4];
    };
    struct Size {
        int32_t width, height;
    };

    virtual bool getCaps(Json::Value& caps);
    virtual bool setMargin(const Rect& margin);
    virtual bool setColor(int brightness, int contrast, int saturation, int hue);
    virtual bool setBackgroundColor(const Color& color);
    virtual bool enumModes(Json::Value& modeTable);
    virtual bool setSize(const Size& size);
    // Adapter values: 0 auto, 1 VGA, 2 TV, 3 DVI, 4 HDMI.
    virtual bool setAdapter(int adapter);
    virtual bool getAdapter(int& adapter);
    virtual bool layout(unsigned int surface, bool enable, const Rect& source, const Rect& dest, int zorder);
    virtual bool enableLayer(int layer, bool enable);
    virtual bool setHotPlugMode(const char* mode);
    // Bind types: 0 VGA, 1 HDMI, 2 HDMI and VGA.
    virtual bool getBindType(int& type);
    virtual bool isMonitorConnected(bool& connected);
};

} // namespace Media
} // namespace Zolva
