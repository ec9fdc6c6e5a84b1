#include "netframework/FuncBox.h"

#include <string.h>

#include <mutex>

#include "netframework/NetLog.h"
#include "netframework/NetThread.h"

namespace Zolva {
namespace NetFramework {

int g_streamSenderPrint = 0;
int g_mediaReceiverPrint = 0;

namespace {
TFuncBox* g_box = nullptr;

void switchThreadPool(int v) { CNetThread::SetTrace(v); }
void switchMediaReceiver(int v) { g_mediaReceiverPrint = v; }
void switchStreamSender(int v) { g_streamSenderPrint = v; }
}  // namespace

TFuncBox::TFuncBox() : m_entries(), m_count(0) {}

int TFuncBox::Register(FuncBoxSwitch func, const char* name, const char* help) {
  if (func == nullptr || name == nullptr) return -1;
  if (m_count >= kMaxEntries) {
    NF_LOG_OBJ(NetLogError, "CR3Daemon::Register func box full!\n");
    return -1;
  }
  if (Find(name) != nullptr) {
    NF_LOG_OBJ(NetLogError, "TFuncBox::Register already exist!\n");
    return -1;
  }
  m_entries[m_count++] = Entry{func, name, help};
  return 0;
}

const TFuncBox::Entry* TFuncBox::Find(const char* name) const {
  for (int i = 0; i < m_count; ++i)
    if (strcmp(m_entries[i].name, name) == 0) return &m_entries[i];
  return nullptr;
}

int RegisterFuncBox(FuncBoxSwitch func, const char* name, const char* help) {
  if (g_box == nullptr) g_box = new TFuncBox();
  return g_box->Register(func, name, help);
}

TFuncBox* GetFuncBox() { return g_box; }

void RegisterNetFrameworkSwitches() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterFuncBox(switchThreadPool, "threadpool",
                    "调整Thread打印级别(threadpool 0-关闭，threadpool 1-打印)");
    RegisterFuncBox(switchMediaReceiver, "mediastreamreceiver",
                    "调整mediastreamreceiver 打印级别(mediastreamreceiver 0-关闭，mediastreamreceiver 1-打印)");
    RegisterFuncBox(switchStreamSender, "streamsender",
                    "调整streamsender 打印级别(streamsender 0-关闭，streamsender 1-打印)");
  });
}

}  // namespace NetFramework
}  // namespace Zolva
