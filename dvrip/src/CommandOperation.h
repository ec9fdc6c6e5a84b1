// CCommandOperation: base of the command handlers that take each message
// as one whole command: a message shorter than a header ends the
// operation; past the authority check the command step runs
// OnOpStOnCommand().
#pragma once

#include "dvrip/src/Operation.h"

namespace Zolva {
namespace DVRIP {

class CCommandOperation : public COperation {
public:
    int Do(ProcMsg* msg) override;
    int OnOpStEndDataSafe() override;
    virtual int OnOpStOnCommand() = 0;
};

}  // namespace DVRIP
}  // namespace Zolva
