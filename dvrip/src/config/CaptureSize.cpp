#include "dvrip/src/config/CaptureSize.h"

#include <array>

#include <json/value.h>

#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigNames.h"

namespace Zolva {
namespace DVRIP {

namespace {

constexpr int kStandards = 3;

typedef std::array<std::array<CaptureSize, kStandards>, kCaptureSizeCount> CaptureSizeTable;

// The PAL sizes; NTSC differs only where kNtsc says so, SECAM never.
constexpr CaptureSize kPal[kCaptureSizeCount] = {
    {704, 576},   {352, 576},   {704, 288},   {352, 288},   {176, 144},   {640, 480},   {320, 240},
    {480, 480},   {160, 128},   {800, 592},   {1024, 768},  {1280, 800},  {1280, 1024}, {1600, 1024},
    {1600, 1200}, {1920, 1200}, {240, 192},   {1280, 720},  {1920, 1080}, {1280, 960},  {1872, 1408},
    {3744, 1408}, {2048, 1536}, {2432, 2048}, {1216, 1024}, {1408, 1024}, {3296, 2472}, {2560, 1920},
    {960, 576},   {960, 720},   {2560, 1600}, {2336, 1752}, {2592, 2048}, {1920, 1440}, {2448, 2048},
    {2752, 2208}, {800, 480},   {3840, 2160}, {4096, 2160}, {3072, 2048}, {2048, 2048}, {2304, 1296},
    {4000, 3000}, {2880, 2880}, {2880, 2160}, {640, 360},   {320, 180},   {3648, 2736}, {2592, 1520},
    {2560, 2048}, {1920, 1088}, {2560, 1440}, {2048, 1520}, {2592, 2592}, {3392, 2008}, {2592, 1944},
    {640, 512},   {320, 256},   {2688, 1520}, {2912, 2336}, {960, 540},   {800, 448},   {720, 404},
    {480, 272},   {320, 320},   {352, 360},   {480, 480},   {512, 256},   {512, 512},   {576, 576},
    {640, 320},   {640, 640},   {704, 256},   {704, 320},   {720, 360},   {720, 720},   {768, 768},
    {960, 480},   {960, 960},   {1024, 512},  {1024, 1024}, {1152, 576},  {1152, 1152}, {1216, 1216},
    {1280, 480},  {1440, 360},  {1536, 768},  {1536, 1536}, {1920, 960},  {1920, 1920}, {2048, 512},
    {2144, 1072}, {2304, 576},  {2304, 1152}, {2304, 2304}, {2432, 1216}, {2432, 2432}, {3072, 768},
    {3840, 960},  {4288, 1072}, {4608, 1152}, {4864, 1216}, {1072, 1072}, {2144, 2144}, {336, 256},
    {960, 1080},  {4096, 832},  {3840, 780},  {2560, 520},  {1024, 208},  {1280, 260},  {720, 576},
    {4096, 1800}, {3840, 1680}, {2880, 1264}, {1024, 452},  {1920, 832},  {1280, 560},  {3072, 1728},
    {432, 240},   {784, 440},   {2544, 1920}, {3008, 2264}, {4096, 1024}, {704, 288},   {1408, 576},
    {2560, 720},  {2560, 960},  {2560, 1024}, {3840, 1080}, {1936, 1452}, {1520, 1520}, {1088, 1088},
    {4096, 2776},
};

struct StandardSize {
    int code;
    CaptureSize size;
};
constexpr StandardSize kNtsc[] = {
    {0, {704, 480}}, {1, {352, 480}}, {2, {704, 240}}, {3, {352, 240}}, {4, {176, 120}}, {28, {960, 480}},
};

constexpr bool everyCodeHasASize()
{
    for (const CaptureSize& size : kPal)
        if (size.width <= 0 || size.height <= 0)
            return false;
    return true;
}
static_assert(everyCodeHasASize(), "a code of the table has no size");

constexpr CaptureSizeTable buildTable()
{
    CaptureSizeTable table{};
    for (int code = 0; code < kCaptureSizeCount; ++code)
        for (int s = 0; s < kStandards; ++s)
            table[code][s] = kPal[code];
    for (const StandardSize& n : kNtsc)
        table[n.code][1] = n.size;
    return table;
}

constexpr CaptureSizeTable kCaptureSizes = buildTable();

bool inTable(int code)
{
    return code >= 0 && code < kCaptureSizeCount;
}

}  // namespace

bool getCaptureSize(int code, int standard, int& width, int& height)
{
    if (!inTable(code) || standard < 0 || standard >= kStandards)
        return false;
    width = kCaptureSizes[code][standard].width;
    height = kCaptureSizes[code][standard].height;
    return true;
}

bool findCaptureSize(int width, int height, int& code)
{
    for (int s = 0; s < kStandards; ++s) {
        for (int c = 0; c < kCaptureSizeCount; ++c) {
            if (kCaptureSizes[c][s].width == width && kCaptureSizes[c][s].height == height) {
                code = c;
                return true;
            }
        }
    }
    return false;
}

int getCaptureSizeByResolution(int width, int height)
{
    int code = -1;
    return findCaptureSize(width, height, code) ? code : -1;
}

int configuredVideoStandard()
{
    CConfigAccess access("Zolva::DVRIP::configuredVideoStandard");
    Json::Value table;
    if (!access || !access.read("VideoStandard", table) || !table.isString())
        return 0;
    const NameValue* row = findNameValueByName(Config::kVideoStandardNames, table.asCString());
    return row ? row->value : 0;
}

int getResolutionByCaptureSize(CaptureSize* size, int code)
{
    if (size == nullptr || !inTable(code))
        return -1;
    return getCaptureSize(code, configuredVideoStandard(), size->width, size->height) ? 0 : -1;
}

bool isCaptureSizeSupported(int maxWidth, int maxHeight, int code)
{
    int width = 0;
    int height = 0;
    if (!inTable(code) || !getCaptureSize(code, configuredVideoStandard(), width, height))
        return false;
    // In 64 bits: a caller's maximum may be any int.
    return int64_t(width) * height <= int64_t(maxWidth) * maxHeight;
}

}  // namespace DVRIP
}  // namespace Zolva
