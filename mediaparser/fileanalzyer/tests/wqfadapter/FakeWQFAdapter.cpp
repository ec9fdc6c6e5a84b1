// A stand-in for the WQF storage adapter: one file of a scripted length
// whose bytes follow fakeWqfByte, with scripted read answers.
#include "mediaparser/fileanalzyer/tests/wqfadapter/FakeWQFAdapter.h"

#include <cstring>

#include "platform/wqf/WQFAdapter.h"

namespace {

constexpr int64_t kConnection = 0x1234;
constexpr int64_t kFile = 0x5678;

FakeWqfState g_state;
FakeWqfScript g_script;
int32_t g_next = 0;
int64_t g_position = 0;
bool g_open = false;

void copyText(char* to, size_t size, const char* from)
{
    std::memset(to, 0, size);
    if (from)
        std::strncpy(to, from, size - 1);
}

} // namespace

extern "C" {

FakeWqfState* fakeWqfControl(const FakeWqfScript* script)
{
    if (script) {
        g_script = *script;
        std::memset(&g_state, 0, sizeof g_state);
        g_next = 0;
        g_position = 0;
        g_open = false;
    }
    return &g_state;
}

int64_t wqfCreate(Zolva::Platform::WQFConnectParams* params)
{
    ++g_state.creates;
    copyText(g_state.host, sizeof g_state.host, params->host);
    copyText(g_state.user, sizeof g_state.user, params->user);
    copyText(g_state.password, sizeof g_state.password, params->password);
    g_state.port = params->port;
    for (uint8_t b : params->reserved) {
        if (b != 0)
            return 0;
    }
    if (g_script.refusedHost && std::strcmp(params->host, g_script.refusedHost) == 0)
        return 0;
    return kConnection;
}

int32_t wqfClose(int64_t connection)
{
    ++g_state.connectionCloses;
    return connection == kConnection ? 1 : 0;
}

int64_t wqfOpenFile(int64_t connection, const char* path, int32_t flag)
{
    copyText(g_state.openedPath, sizeof g_state.openedPath, path);
    if (connection != kConnection || flag != 1)
        return 0;
    if (g_script.missingFile && std::strcmp(path, g_script.missingFile) == 0)
        return 0;
    g_open = true;
    g_position = 0;
    return kFile;
}

int32_t isWQFHandleValid(int64_t connection)
{
    return connection == kConnection ? 1 : 0;
}

int32_t isWQFFileHandleValid(int64_t file)
{
    return file == kFile && g_open ? 1 : 0;
}

int32_t wqfRead(int64_t file, void* buffer, int32_t size)
{
    ++g_state.reads;
    if (file != kFile || !g_open)
        return -1;
    int32_t answer;
    if (g_next < g_script.answerCount)
        answer = g_script.answers[g_next++];
    else if (g_script.dataAfterScript)
        answer = size;
    else
        answer = 0;
    if (answer <= 0)
        return answer;
    const int64_t left = g_script.fileLength - g_position;
    if (left <= 0)
        return -2;
    int32_t n = answer < size ? answer : size;
    if (n > left)
        n = int32_t(left);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i < n; ++i)
        out[i] = fakeWqfByte(g_position + i);
    g_position += n;
    return n;
}

int32_t wqfSeek(int64_t file, int64_t offset, int32_t whence)
{
    if (file != kFile || !g_open)
        return 0;
    const int64_t base = whence == 0 ? 0 : whence == 1 ? g_position : g_script.fileLength;
    if (base + offset < 0)
        return 0;
    g_position = base + offset;
    return 1;
}

int64_t wqfTell(int64_t file)
{
    return file == kFile ? g_position : -1;
}

int32_t wqfCloseFile(int64_t file)
{
    ++g_state.fileCloses;
    if (file == kFile)
        g_open = false;
    return 1;
}

int32_t wqfGetLastError()
{
    return 0;
}

const char* wqfGetErrorMsg(int32_t)
{
    return "";
}

} // extern "C"
