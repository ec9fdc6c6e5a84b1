#include "platform/system/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace Zolva {
namespace Platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr int kMaxFrames = 64;

// Process-wide state, set up before any fault can use it.
char g_reportPath[4096];
struct sigaction g_previous[kSignalCount];
bool g_installed = false;
std::atomic<bool> g_exitAfterReport{false};
// 0 idle, 1 a report is being written, 2 written.
std::atomic<int> g_state{0};
// A stack overflow of the start-up thread still gets its report.
alignas(16) char g_altStack[64 * 1024];

// One report line, formatted without the C library's stdio.
class CLine {
public:
    explicit CLine(int fd) : m_fd(fd) {}
    ~CLine() { flush(); }

    CLine& text(const char* s)
    {
        while (s != nullptr && *s != '\0')
            put(*s++);
        return *this;
    }

    CLine& hex(uint64_t value, int width)
    {
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        } while (value != 0 && n < 16);
        for (int i = n; i < width; ++i)
            put('0');
        while (n > 0)
            put(digits[--n]);
        return *this;
    }

    CLine& dec(int64_t value, int width = 0)
    {
        char digits[20];
        int n = 0;
        const bool negative = value < 0;
        uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
        do {
            digits[n++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            put('-');
        for (int i = n; i < width; ++i)
            put('0');
        while (n > 0)
            put(digits[--n]);
        return *this;
    }

    void flush()
    {
        size_t done = 0;
        while (done < m_len) {
            const ssize_t n = ::write(m_fd, m_buf + done, m_len - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        m_len = 0;
    }

private:
    void put(char c)
    {
        if (m_len == sizeof m_buf)
            flush();
        m_buf[m_len++] = c;
    }

    int m_fd;
    char m_buf[1024];
    size_t m_len = 0;
};

struct ModuleHit {
    char path[512];
    unsigned section; // 1-based index of the mapping within its module
    uint64_t offset;  // from the module's load address
};

bool parseHex(const char*& p, const char* end, uint64_t& value)
{
    const char* start = p;
    value = 0;
    while (p < end) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = (value << 4) | uint64_t(digit);
        ++p;
    }
    return p != start;
}

void skipField(const char*& p, const char* end)
{
    while (p < end && *p != ' ')
        ++p;
    while (p < end && *p == ' ')
        ++p;
}

// State of one walk over /proc/self/maps: consecutive mappings of one file
// form a module, whose load address is its first mapping's start minus
// that mapping's file offset.
struct MapsWalk {
    char module[512] = "";
    unsigned index = 0;
    uint64_t base = 0;
};

// One line "start-end perms offset dev inode   path"; true when the
// address lies in it (hit filled).
bool matchLine(const char* p, const char* end, uintptr_t address, MapsWalk& walk, ModuleHit& hit)
{
    uint64_t start = 0, stop = 0, offset = 0;
    if (!parseHex(p, end, start) || p >= end || *p != '-')
        return false;
    ++p;
    if (!parseHex(p, end, stop))
        return false;
    while (p < end && *p == ' ')
        ++p;
    skipField(p, end); // permissions
    if (!parseHex(p, end, offset))
        return false;
    while (p < end && *p == ' ')
        ++p;
    skipField(p, end); // device
    skipField(p, end); // inode
    size_t len = size_t(end - p);
    if (len == 0) {
        walk.module[0] = '\0';
        walk.index = 0;
    } else {
        if (len >= sizeof walk.module)
            len = sizeof walk.module - 1;
        if (walk.index == 0 || std::strncmp(walk.module, p, len) != 0 || walk.module[len] != '\0') {
            std::memcpy(walk.module, p, len);
            walk.module[len] = '\0';
            walk.index = 0;
            walk.base = start - offset;
        }
        ++walk.index;
    }
    if (address < start || address >= stop)
        return false;
    if (walk.index == 0) {
        hit.path[0] = '\0';
        hit.section = 0;
        hit.offset = 0;
    } else {
        std::memcpy(hit.path, walk.module, sizeof hit.path);
        hit.section = walk.index;
        hit.offset = address - walk.base;
    }
    return true;
}

// The module of an address; false (hit cleared) when it lies in none.
bool findModule(uintptr_t address, ModuleHit& hit)
{
    hit.path[0] = '\0';
    hit.section = 0;
    hit.offset = 0;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    static char buf[8192];
    MapsWalk walk;
    size_t have = 0;
    bool skipping = false; // inside a line longer than the buffer
    bool matched = false;
    while (!matched) {
        const ssize_t n = ::read(fd, buf + have, sizeof buf - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += size_t(n);
        size_t used = 0;
        while (!matched) {
            const char* nl = static_cast<const char*>(std::memchr(buf + used, '\n', have - used));
            if (nl == nullptr)
                break;
            matched = !skipping && matchLine(buf + used, nl, address, walk, hit);
            skipping = false;
            used = size_t(nl - buf) + 1;
        }
        if (used == 0 && have == sizeof buf) {
            skipping = true;
            have = 0;
            continue;
        }
        std::memmove(buf, buf + used, have - used);
        have -= used;
    }
    const bool found = matched && hit.section != 0;
    ::close(fd);
    return found;
}

const char* codeName(int signal, int code)
{
    switch (code) {
    case SI_USER:
        return "SI_USER";
    case SI_TKILL:
        return "SI_TKILL";
    case SI_QUEUE:
        return "SI_QUEUE";
    default:
        break;
    }
    struct Row {
        int signal;
        int code;
        const char* name;
    };
    static const Row rows[] = {
        {SIGSEGV, SEGV_MAPERR, "SEGV_MAPERR"}, {SIGSEGV, SEGV_ACCERR, "SEGV_ACCERR"},
        {SIGBUS, BUS_ADRALN, "BUS_ADRALN"},    {SIGBUS, BUS_ADRERR, "BUS_ADRERR"},
        {SIGBUS, BUS_OBJERR, "BUS_OBJERR"},    {SIGFPE, FPE_INTDIV, "FPE_INTDIV"},
        {SIGFPE, FPE_INTOVF, "FPE_INTOVF"},    {SIGFPE, FPE_FLTDIV, "FPE_FLTDIV"},
        {SIGFPE, FPE_FLTOVF, "FPE_FLTOVF"},    {SIGFPE, FPE_FLTUND, "FPE_FLTUND"},
        {SIGFPE, FPE_FLTRES, "FPE_FLTRES"},    {SIGFPE, FPE_FLTINV, "FPE_FLTINV"},
        {SIGFPE, FPE_FLTSUB, "FPE_FLTSUB"},    {SIGILL, ILL_ILLOPC, "ILL_ILLOPC"},
        {SIGILL, ILL_ILLOPN, "ILL_ILLOPN"},    {SIGILL, ILL_ILLADR, "ILL_ILLADR"},
        {SIGILL, ILL_ILLTRP, "ILL_ILLTRP"},    {SIGILL, ILL_PRVOPC, "ILL_PRVOPC"},
        {SIGILL, ILL_PRVREG, "ILL_PRVREG"},    {SIGILL, ILL_COPROC, "ILL_COPROC"},
        {SIGILL, ILL_BADSTK, "ILL_BADSTK"},
    };
    for (const Row& row : rows)
        if (row.signal == signal && row.code == code)
            return row.name;
    return "";
}

// The module column of a report line: section, offset, path.
void writeLogical(CLine& line, uintptr_t address)
{
    ModuleHit hit;
    findModule(address, hit);
    line.hex(hit.section, 2).text(":").hex(hit.offset, 16).text(" ").text(hit.path);
}

void writeTime(CLine& line)
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    int64_t days = now.tv_sec / 86400;
    int64_t rest = now.tv_sec % 86400;
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    line.text("Time: ").dec(year, 4).text("-").dec(month, 2).text("-").dec(day, 2).text(" ");
    line.dec(rest / 3600, 2).text(":").dec(rest / 60 % 60, 2).text(":").dec(rest % 60, 2).text(" UTC\n");
}

void writeRegisters(int fd, const ucontext_t* uc)
{
#if defined(__x86_64__)
    const greg_t* g = uc->uc_mcontext.gregs;
    struct Reg {
        const char* name;
        int index;
    };
    static const Reg regs[] = {
        {"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX}, {"RSI", REG_RSI},
        {"RDI", REG_RDI}, {"R8 ", REG_R8},  {"R9 ", REG_R9},  {"R10", REG_R10}, {"R11", REG_R11},
        {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15},
    };
    CLine line(fd);
    for (const Reg& r : regs)
        line.text(r.name).text(":").hex(uint64_t(g[r.index]), 16).text("\n");
    const uint64_t segs = uint64_t(g[REG_CSGSFS]);
    line.text("CS:RIP:").hex(segs & 0xFFFF, 4).text(":").hex(uint64_t(g[REG_RIP]), 16).text("\n");
    line.text("RSP:").hex(uint64_t(g[REG_RSP]), 16).text("  RBP:").hex(uint64_t(g[REG_RBP]), 16).text("\n");
    line.text("FS:").hex((segs >> 32) & 0xFFFF, 4).text("  GS:").hex((segs >> 16) & 0xFFFF, 4);
    line.text("  TRAPNO:").hex(uint64_t(g[REG_TRAPNO]), 2).text("  ERR:").hex(uint64_t(g[REG_ERR]), 4).text("\n");
    line.text("Flags:").hex(uint64_t(g[REG_EFL]), 8).text("\n");
#else
    (void)uc;
    CLine(fd).text("(registers of this architecture are not reported)\n");
#endif
}

uintptr_t instructionPointer(const ucontext_t* uc)
{
#if defined(__x86_64__)
    return uc != nullptr ? uintptr_t(uc->uc_mcontext.gregs[REG_RIP]) : 0;
#else
    (void)uc;
    return 0;
#endif
}

void writeCallStack(int fd, uintptr_t faultPc)
{
    CLine(fd).text("\nCall stack:\nAddress           Logical addr         Module\n");
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    // The trace starts inside this handler; the fault's own frame is the
    // one at the interrupted instruction.
    int first = 0;
    for (int i = 0; i < count; ++i) {
        if (uintptr_t(frames[i]) == faultPc) {
            first = i;
            break;
        }
    }
    for (int i = first; i < count; ++i) {
        CLine line(fd);
        line.hex(uintptr_t(frames[i]), 16).text("  ");
        writeLogical(line, uintptr_t(frames[i]));
        line.text("\n");
    }
}

// Outside AddressSanitizer: before a call that does not return (_exit) it
// would unpoison the stacks, which allocates memory, and a handler that
// allocates hangs for good when the fault came with the allocator's lock
// held (a fault inside malloc, or a child forked while another thread
// allocated).
__attribute__((no_sanitize("address"))) void onFault(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    int idle = 0;
    if (g_state.compare_exchange_strong(idle, 1)) {
        const int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            writeCrashReport(fd, signal, info, context);
            ::fsync(fd);
            ::close(fd);
        }
        g_state = 2;
    } else {
        // Another thread is writing the report: wait for it to finish.
        const struct timespec pause = {0, 1000000};
        while (g_state.load() != 2)
            ::nanosleep(&pause, nullptr);
    }
    if (g_exitAfterReport.load())
        ::_exit(128 + signal);
    // Hand the fault on: the earlier handling runs for the signal raised
    // here (it is blocked until this handler returns), and a fault from an
    // instruction strikes again when it is retried.
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal)
            ::sigaction(signal, &g_previous[i], nullptr);
    ::raise(signal);
    errno = savedErrno;
}

} // namespace

const char* crashSignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGSYS:
        return "SIGSYS";
    default:
        return "SIG?";
    }
}

std::string crashReportPath(const std::string& programPath)
{
    const size_t slash = programPath.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = programPath.rfind('.');
    // Only a point inside the file name starts an extension; a point in a
    // folder name does not.
    if (dot != std::string::npos && dot > nameStart && programPath.size() - dot - 1 >= 3)
        return programPath.substr(0, dot + 1) + "RPT";
    return programPath + ".RPT";
}

void writeCrashReport(int fd, int signal, const siginfo_t* info, const void* context)
{
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    const uintptr_t pc = instructionPointer(uc);
    {
        CLine line(fd);
        line.text("//=====================================================\n");
        line.text("Signal: ").dec(signal).text(" ").text(crashSignalName(signal));
        if (info != nullptr)
            line.text("  code ").dec(info->si_code).text(" ").text(codeName(signal, info->si_code));
        line.text("\n");
        writeTime(line);
        line.text("Process: ").dec(::getpid()).text("  thread: ").dec(long(::syscall(SYS_gettid))).text("\n");
        line.text("Fault address:  ").hex(pc, 16).text(" ");
        writeLogical(line, pc);
        line.text("\n");
        if (info != nullptr && info->si_code > 0 &&
            (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL))
            line.text("Data address:   ").hex(uintptr_t(info->si_addr), 16).text("\n");
    }
    if (uc != nullptr) {
        CLine(fd).text("\nRegisters:\n");
        writeRegisters(fd, uc);
    }
    writeCallStack(fd, pc);
    CLine(fd).text("\n");
}

bool installCrashReport(const char* reportPath)
{
    if (reportPath != nullptr) {
        if (std::strlen(reportPath) >= sizeof g_reportPath)
            return false;
        std::strcpy(g_reportPath, reportPath);
    } else {
        char exe[sizeof g_reportPath];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0)
            return false;
        exe[n] = '\0';
        const std::string path = crashReportPath(exe);
        if (path.size() >= sizeof g_reportPath)
            return false;
        std::strcpy(g_reportPath, path.c_str());
    }
    if (g_installed)
        return true;

    // The first back trace may load the unwinder: do it now, not in the
    // handler.
    void* warm[2];
    ::backtrace(warm, 2);

    stack_t alt = {};
    alt.ss_sp = g_altStack;
    alt.ss_size = sizeof g_altStack;
    ::sigaltstack(&alt, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = &onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    g_installed = true;
    return true;
}

void uninstallCrashReport()
{
    if (!g_installed)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

void setCrashExit(bool exitAfterReport)
{
    g_exitAfterReport = exitAfterReport;
}

} // namespace Platform
} // namespace Zolva
