#include "dvrip/src/compact/PtzTransform.h"

#include <cstddef>

#include "app/local/IPtz.h"
#include "dvrip/src/core/DvripLog.h"
#include "infra/component/ChannelComponent.h"

namespace Zolva {
namespace DVRIP {

namespace {

const int32_t kOpcodeCodes[ptzOpcodeCount] = {
    0x02, 0x07, 0x04, 0x05, 0x0A, 0x09, 0x00, 0x0B, 0x0C, 0x0D,  // 0..9
    0x0E, 0x00, 0x00, 0x00, 0x10, 0x1D, 0x14, 0x12, 0x13, 0x00,  // 10..19
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 20..29
    0x00, 0x00, 0x01, 0x03, 0x06, 0x08, 0x1B, 0x1C, 0x1F, 0x15,  // 30..39
    0x16, 0x17, 0x18, 0x19, 0x1A, 0x20, 0x21, 0x22, 0x23, 0x24,  // 40..49
    0x0F, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D,  // 50..59
    0x2E, 0x2F, 0x30, 0x35, 0x36, 0x33, 0x34, 0x3C, 0x3D,        // 60..68
};

struct NameRow {
    const char* name;
    int32_t code;
};

// Searched in order; the first row with the code names it.
const NameRow kCommandNames[] = {
    {"Up", 0x02},           {"Down", 0x07},          {"Left", 0x04},          {"Right", 0x05},
    {"ZoomWide", 0x09},     {"ZoomTele", 0x0A},      {"FocusNear", 0x0C},     {"FocusFar", 0x0B},
    {"IrisLarge", 0x0D},    {"IrisSmall", 0x0E},     {"GotoPreset", 0x14},    {"SetPreset", 0x12},
    {"ClearPreset", 0x13},  {"StartTour", 0x1D},     {"StopTour", 0x1E},      {"LeftUp", 0x01},
    {"RightUp", 0x03},      {"LeftDown", 0x06},      {"RightDown", 0x08},     {"AddTour", 0x1B},
    {"DelTour", 0x1C},      {"ClearTour", 0x1F},     {"AutoPanOn", 0x15},     {"AutoPanOff", 0x16},
    {"SetLeftLimit", 0x17}, {"SetRightLimit", 0x18}, {"AutoScanOn", 0x19},    {"AutoScanOff", 0x1A},
    {"SetPatternBegin", 0x20}, {"SetPatternEnd", 0x21}, {"StartPattern", 0x22}, {"StopPattern", 0x23},
    {"ClearPattern", 0x24}, {"AlarmSearch", 0x0F},   {"Position", 0x25},      {"AuxOn", 0x26},
    {"AuxOff", 0x27},       {"Menu", 0x28},          {"Exit", 0x29},          {"Enter", 0x2A},
    {"Esc", 0x2B},          {"MenuUp", 0x2C},        {"MenuDown", 0x2D},      {"MenuLeft", 0x2E},
    {"MenuRight", 0x2F},    {"Flip", 0x31},          {"Reset", 0x32},         {"SetPresetName", 0x35},
    {"AlarmPtz", 0x36},     {"LightController", 0x34}, {"PositionABS", 0x3C}, {"PositionReset", 0x3D},
    {"UpTele", 0x70},       {"DownTele", 0x71},      {"LeftTele", 0x72},      {"RightTele", 0x73},
    {"LeftUpTele", 0x74},   {"LeftDownTele", 0x75},  {"RightUpTele", 0x76},   {"RightDownTele", 0x77},
    {"UpWide", 0x78},       {"DownWide", 0x79},      {"LeftWide", 0x7A},      {"RightWide", 0x7B},
    {"LeftUpWide", 0x7C},   {"LeftDownWide", 0x7D},  {"RightUpWide", 0x7E},   {"RightDownWide", 0x7F},
    {"Wiper", 0x10},        {"Wiper", 0x11},         {nullptr, 0},
};
static_assert(sizeof kCommandNames / sizeof kCommandNames[0] == 71, "70 names and the end row");

Component::TComPtr<Comm::IPtz> channelPtz(int channel)
{
    return Component::getComponentInstance<Comm::IPtz>(channel, Component::ComSelChannelInfo());
}

}  // namespace

int32_t ptzCodeOfOpcode(int opcode)
{
    return opcode >= 0 && opcode < ptzOpcodeCount ? kOpcodeCodes[opcode] : -1;
}

int findPtzOpcode(int32_t code)
{
    for (int i = 0; i < ptzOpcodeCount; ++i)
        if (kOpcodeCodes[i] == code)
            return i;
    return -1;
}

const char* ptzCommandName(int32_t code)
{
    for (const NameRow* row = kCommandNames; row->name != nullptr; ++row)
        if (row->code == code)
            return row->name;
    return nullptr;
}

bool CPtzTransform::start(int channel, const PtzCommand& command)
{
    return send(channel, command, &Comm::IPtz::start);
}

bool CPtzTransform::stop(int channel, const PtzCommand& command)
{
    return send(channel, command, &Comm::IPtz::stop);
}

bool CPtzTransform::send(int channel, const PtzCommand& command, Operation operation)
{
    Component::TComPtr<Comm::IPtz> ptz = channelPtz(channel);
    if (!ptz) {
        DVRIP_ERROR("%s::%s:%d Failed to get ptz component!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    if (const char* name = ptzCommandName(command.code))
        (ptz.operator->()->*operation)(name, command.param1, command.param2, command.param3, command.param4);
    return true;
}

}  // namespace DVRIP
}  // namespace Zolva
