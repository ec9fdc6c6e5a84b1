// Named print switches of the network framework, for a remote text console.
// Registration happens at start-up on one thread, so the table has no lock.
#pragma once

namespace Zolva {
namespace NetFramework {

typedef void (*FuncBoxSwitch)(int value);

class TFuncBox {
 public:
  static constexpr int kMaxEntries = 1024;

  struct Entry {
    FuncBoxSwitch func;
    const char* name;  // not copied: static texts
    const char* help;
  };

  TFuncBox();
  // -1 for a null function or name, a full table or a name already there.
  int Register(FuncBoxSwitch func, const char* name, const char* help);
  int Count() const { return m_count; }
  const Entry* Find(const char* name) const;

 private:
  Entry m_entries[kMaxEntries];
  int m_count;
};

// Registers in the process-wide table, creating it on first use.
int RegisterFuncBox(FuncBoxSwitch func, const char* name, const char* help);
// The process-wide table, or null before the first registration.
TFuncBox* GetFuncBox();

// Registers "threadpool", "mediastreamreceiver" and "streamsender" once;
// the reactor pool's start calls it.
void RegisterNetFrameworkSwitches();

// Print flags the switches set.
extern int g_streamSenderPrint;
extern int g_mediaReceiverPrint;

}  // namespace NetFramework
}  // namespace Zolva
