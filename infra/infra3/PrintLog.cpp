#include "infra/infra3/PrintLog.h"

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/Thread.h"

namespace Zolva {
namespace Infra {

namespace {

constexpr int kBufferChars = 8191;

std::atomic<int> g_printLevel{3};
// True when the previous printed message ended its line. Shared without a
// lock: a continuation of one thread may follow another thread's message.
std::atomic<bool> g_lineStart{true};

struct LevelInfo {
    const char* logWord;   // printLog
    const char* shortWord; // printError .. printDebug
    const char* colour;    // ANSI colour of the console line
};

const LevelInfo kLevels[] = {
    {"", "", nullptr},
    {"fatal ", "fatal ", "\033[35m"},
    {"error ", "error ", "\033[31m"},
    {"warn ", "warn  ", "\033[33m"},
    {"info ", "info  ", "\033[32m"},
    {"trace ", "trace ", "\033[37m"},
    {"debug ", "debug ", "\033[36m"},
};

const LevelInfo& levelInfo(int level)
{
    return level >= 1 && level <= 6 ? kLevels[level] : kLevels[0];
}

// A listener being called, and by which thread.
struct ListenerCall {
    std::thread::id thread;
    PrintListener listener;
};

struct Listeners {
    std::mutex mutex;
    std::vector<PrintListener> list;
    // Calls in progress; detachPrint waits for those of its listener.
    std::vector<ListenerCall> calls;
    std::condition_variable callEnded;

    bool attached(const PrintListener& listener) const
    {
        for (const PrintListener& p : list)
            if (p == listener)
                return true;
        return false;
    }
};

// Never destroyed: messages may be printed while the process exits.
Listeners& listeners()
{
    static Listeners* l = new Listeners;
    return *l;
}

bool colourConsole()
{
    static const bool tty = isatty(STDOUT_FILENO) == 1;
    return tty;
}

const char* baseName(const char* file)
{
    if (file == nullptr)
        return "";
    const char* base = file;
    for (const char* p = file; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return base;
}

// Appends to buf at *len, keeping the total below kBufferChars.
void append(char* buf, int* len, const char* format, ...) __attribute__((format(printf, 3, 4)));
void append(char* buf, int* len, const char* format, ...)
{
    if (*len >= kBufferChars)
        return;
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf + *len, static_cast<size_t>(kBufferChars + 1 - *len), format, ap);
    va_end(ap);
    if (n > 0)
        *len = *len + n > kBufferChars ? kBufferChars : *len + n;
}

void emit(const char* text, int len, int level, bool startsLine)
{
    const bool colour = colourConsole() && levelInfo(level).colour != nullptr;
    if (startsLine && colour) {
        std::fflush(stdout);
        std::fputs(levelInfo(level).colour, stdout);
    }
    std::fwrite(text, 1, static_cast<size_t>(len), stdout);

    // Listeners are called without the list's lock (they may print, attach
    // or detach), each one registered as a call in progress while it runs,
    // and only while it is still attached.
    Listeners& l = listeners();
    std::vector<PrintListener> copy;
    {
        std::lock_guard<std::mutex> guard(l.mutex);
        copy = l.list;
    }
    const std::thread::id self = std::this_thread::get_id();
    for (const PrintListener& listener : copy) {
        {
            std::lock_guard<std::mutex> guard(l.mutex);
            if (!l.attached(listener))
                continue;
            l.calls.push_back(ListenerCall{self, listener});
        }
        listener(text);
        {
            std::lock_guard<std::mutex> guard(l.mutex);
            for (auto it = l.calls.begin(); it != l.calls.end(); ++it) {
                if (it->thread == self && it->listener == listener) {
                    l.calls.erase(it);
                    break;
                }
            }
        }
        l.callEnded.notify_all();
    }

    const bool endsLine = len >= kBufferChars || (len > 0 && text[len - 1] == '\n');
    g_lineStart.store(endsLine, std::memory_order_relaxed);
    if (endsLine) {
        if (colour)
            std::fputs("\033[0m", stdout);
        std::fflush(stdout);
    }
}

// `shortForm`: the level functions' prefix (empty module, version and
// function, six-character level word, no source position).
int vprint(int level, const char* module, const char* file, const char* function, int line,
           const char* version, bool shortForm, const char* format, va_list ap)
{
    char buf[kBufferChars + 1];
    int len = 0;
    buf[0] = '\0';
    const bool startsLine = g_lineStart.load(std::memory_order_relaxed);
    if (startsLine) {
        time_t now = time(nullptr);
        struct tm tmv;
        localtime_r(&now, &tmv);
        append(buf, &len, "%02d:%02d:%02d|", tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
        append(buf, &len, "[%s] ", module != nullptr ? module : "");
        append(buf, &len, "[ver:%s] ", version != nullptr ? version : "");
        if (shortForm) {
            append(buf, &len, "%s ", levelInfo(level).shortWord);
        } else {
            append(buf, &len, "%s", levelInfo(level).logWord);
            if (line > 0)
                append(buf, &len, "%s ", baseName(file));
            append(buf, &len, "%s ", function != nullptr ? function : "");
            if (line > 0)
                append(buf, &len, "%d ", line);
        }
        append(buf, &len, "tid:%d ", CThread::getCurrentThreadID());
    }
    if (len < kBufferChars && format != nullptr) {
        int n = std::vsnprintf(buf + len, static_cast<size_t>(kBufferChars + 1 - len), format, ap);
        if (n > 0)
            len = len + n > kBufferChars ? kBufferChars : len + n;
    }
    emit(buf, len, level, startsLine);
    return len;
}

bool filtered(int level)
{
    return g_printLevel.load(std::memory_order_relaxed) < level;
}

} // namespace

void setPrintLevel(int level)
{
    g_printLevel.store(level, std::memory_order_relaxed);
}

int getPrintLevel()
{
    return g_printLevel.load(std::memory_order_relaxed);
}

int printThreadId()
{
    return CThread::getCurrentThreadID();
}

int printLog(int level, const char* module, const char* file, const char* function, int line,
             const char* version, const char* format, ...)
{
    if (filtered(level))
        return 0;
    va_list ap;
    va_start(ap, format);
    int n = vprint(level, module, file, function, line, version, false, format, ap);
    va_end(ap);
    return n;
}

int printLogAt(int level, const char* module, const char* file, const char* prettyFunction,
               int line, const char* version, const char* format, ...)
{
    if (filtered(level))
        return 0;
    char function[256];
    qualifiedFunctionName(prettyFunction, function, sizeof(function));
    va_list ap;
    va_start(ap, format);
    int n = vprint(level, module, file, function, line, version, false, format, ap);
    va_end(ap);
    return n;
}

#define VL_LEVEL_FUNCTION(name, level)                                                       \
    int name(const char* format, ...)                                                        \
    {                                                                                        \
        if (filtered(level))                                                                 \
            return 0;                                                                        \
        va_list ap;                                                                          \
        va_start(ap, format);                                                                \
        int n = vprint(level, "", nullptr, nullptr, 0, "", true, format, ap);                \
        va_end(ap);                                                                          \
        return n;                                                                            \
    }

VL_LEVEL_FUNCTION(printError, printLevelError)
VL_LEVEL_FUNCTION(printWarn, printLevelWarn)
VL_LEVEL_FUNCTION(printInfo, printLevelInfo)
VL_LEVEL_FUNCTION(printTrace, printLevelTrace)
VL_LEVEL_FUNCTION(printDebug, printLevelDebug)

#undef VL_LEVEL_FUNCTION

bool attachPrint(const PrintListener& listener)
{
    Listeners& l = listeners();
    std::lock_guard<std::mutex> guard(l.mutex);
    if (l.attached(listener))
        return false;
    l.list.push_back(listener);
    return true;
}

bool detachPrint(const PrintListener& listener)
{
    Listeners& l = listeners();
    std::unique_lock<std::mutex> guard(l.mutex);
    auto it = l.list.begin();
    while (it != l.list.end() && !(*it == listener))
        ++it;
    if (it == l.list.end())
        return false;
    l.list.erase(it);
    // Once this returns the listener is not running on another thread, so
    // its owner may go. A call on this thread (a listener detaching itself)
    // is not waited for.
    const std::thread::id self = std::this_thread::get_id();
    l.callEnded.wait(guard, [&] {
        for (const ListenerCall& c : l.calls)
            if (c.thread != self && c.listener == listener)
                return false;
        return true;
    });
    return true;
}

void qualifiedFunctionName(const char* pretty, char* out, unsigned size)
{
    if (size == 0)
        return;
    out[0] = '\0';
    if (pretty == nullptr)
        return;
    // The name ends at the first '(' outside template brackets that is not
    // the "()" of an operator(); it starts after the last space before it
    // that is outside template brackets (the return type ends there).
    const size_t n = std::strlen(pretty);
    size_t start = 0;
    size_t end = n;
    int depth = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = pretty[i];
        if (c == '<') {
            // "operator<" and "operator<<" are names, not brackets.
            if (i >= 8 && std::strncmp(pretty + i - 8, "operator", 8) == 0) {
                if (pretty[i + 1] == '<')
                    ++i;
                continue;
            }
            ++depth;
        } else if (c == '>') {
            if (i >= 8 && std::strncmp(pretty + i - 8, "operator", 8) == 0)
                continue;
            if (depth > 0)
                --depth;
        } else if (depth == 0 && c == ' ') {
            if (!(i >= 8 && std::strncmp(pretty + i - 8, "operator", 8) == 0))
                start = i + 1;
        } else if (depth == 0 && c == '(') {
            if (i >= 8 && std::strncmp(pretty + i - 8, "operator", 8) == 0 && pretty[i + 1] == ')') {
                ++i;
                continue;
            }
            end = i;
            break;
        }
    }
    if (start > end)
        start = 0;
    size_t len = end - start;
    if (len >= size)
        len = size - 1;
    std::memcpy(out, pretty + start, len);
    out[len] = '\0';
}

} // namespace Infra
} // namespace Zolva
