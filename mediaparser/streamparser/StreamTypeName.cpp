#include "mediaparser/streamparser/StreamTypeName.h"

#include <map>
#include <mutex>

#include "infra/infra3/Error.h"

namespace Zolva {
namespace StreamParser {

namespace {

const struct {
    const char* name;
    int32_t type;
} kNames[] = {
    {"ZVPT", 3},     {"NEW", 4},       {"HB", 5},        {"AUDIO", 6},     {"PSSTD", 7},   {"PS", 7},
    {"ZVSTD", 8},    {"ZVAV", 8},      {"ASF", 9},       {"WMV", 9},       {"RAW", 11},    {"TSSTD", 12},
    {"TS", 12},      {"SVC", 13},      {"AVI", 14},      {"3GP", 15},      {"MOV", 15},    {"MP4", 15},
    {"CGI", 16},     {"WAV", 17},      {"FLV", 18},      {"MKV", 19},      {"RTP", 20},    {"MPEG4", 21},
    {"H263", 22},    {"H264", 22},     {"AVC", 22},      {"H265", 23},     {"HEVC", 23},   {"MPEG2", 25},
    {"SVAC", 26},    {"VOB", 28},      {"RM", 30},       {"RMVB", 30},     {"ZVPS", 31},   {"HENGYI", 129},
    {"HUANGHE", 130}, {"LANGCHI", 131}, {"TDWY", 132},   {"DALI", 133},    {"LVFF", 134},  {"H3C", 135},
    {"FENGDA", 136}, {"MDVRX", 137},   {"PU8000", 138},  {"DVR", 139},     {"IFV", 140},   {"264DV", 141},
    {"ZWSJ", 142},   {"SANLI", 143},   {"HIKPRIV", 144}, {"HIKPS", 145},   {"STAR", 146},  {"LIYUAN", 147},
    {"KAER", 148},
};

std::mutex g_namesMutex;
std::map<std::string, int32_t> g_names;

} // namespace

int32_t streamTypeFromName(const std::string& name)
{
    if (name == "UNKNOWN")
        return 0;
    std::lock_guard<std::mutex> lock(g_namesMutex);
    if (g_names.empty()) {
        for (const auto& e : kNames)
            g_names.emplace(e.name, e.type);
    }
    auto it = g_names.find(name);
    return it == g_names.end() ? 0 : it->second;
}

uint32_t mapErrorCode(int internal)
{
    static const uint32_t kMap[16] = {0, 1, 2, 2, 3, 3, 4, 4, 6, 7, 6, 5, 8, 9, 10, 2};
    return internal >= 0 && internal < 16 ? kMap[internal] : 0;
}

void registerParserErrors()
{
    static const char* const kTexts[10] = {
        "成功",
        "无效句柄",
        "码流类型不支持解析",
        "内部线程出错",
        "参数有误",
        "文件打开出错，可能已被互斥打开",
        "文件读取出错",
        "码流格式有误，无法继续解析",
        "内部缓冲溢出",
        "系统内存不足",
    };
    for (int code = 0; code < 10; ++code)
        Infra::registerErrorMessage(code, kTexts[code]);
}

} // namespace StreamParser
} // namespace Zolva
