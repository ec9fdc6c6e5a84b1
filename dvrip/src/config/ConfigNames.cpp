#include "dvrip/src/config/ConfigNames.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

const NameValue kVideoStandardNames[] = {{"PAL", 0}, {"NTSC", 1}, {"SECAM", 2}, {nullptr, 0}};

const NameValue kCompressionNames[] = {
    {"MPEG4", 0}, {"MPEG2", 2}, {"MJPG", 5}, {"H.263", 4}, {"H.264", 7}, {nullptr, 0},
};

const NameValue kResolutionNames[] = {
    {"D1", 0},         {"HD1", 1},        {"BCIF", 2},       {"CIF", 3},        {"QCIF", 4},
    {"VGA", 5},        {"QVGA", 6},       {"SVCD", 7},       {"QVGA", 8},       {"SVGA", 9},
    {"XVGA", 10},      {"WXGA", 11},      {"SXGA", 12},      {"WSXGA", 13},     {"UXGA", 14},
    {"WUXGA", 15},     {"ND1", 16},       {"720P", 17},      {"720", 17},       {"1080P", 18},
    {"1_3M", 19},      {"1280x960", 19},  {"2_5M", 20},      {"1872x1408", 20}, {"5M", 21},
    {"3744x1408", 21}, {"3M", 22},        {"2048x1536", 22}, {"2432x2048", 23}, {"1216x1024", 24},
    {"1408x1024", 25}, {"3296x2472", 26}, {"2560x1920", 27}, {"960H", 28},      {"DV720P", 29},
    {"2560_1600", 30}, {"2336x1752", 31}, {"2592x2048", 32}, {"WVGA", 36},      {nullptr, 0},
};

const NameValue kParityNames[] = {{"None", 0}, {"Odd", 1}, {"Even", 2}, {"Mark", 3}, {"Space", 4}, {nullptr, 0}};

const NameValue kStopBitNames[] = {{"1", 0}, {"1.5", 1}, {"2", 2}, {nullptr, 0}};

const NameValue kAudioCompressionNames[] = {
    {"PCM", 1}, {"G.711A", 2}, {"AMR", 3},   {"G.711Mu", 4}, {"G.726", 5},   {"AAC", 8},  {"G.729", 10},
    {"MPEG2-Layer2", 12}, {"OGG", 9}, {"MPEG2", 11}, {"G.722.1", 13}, {"ADPCM", 21}, {"MP3", 22}, {nullptr, 0},
};

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
