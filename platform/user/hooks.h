// The message-filter hooks: the platform's own modal loops (dialog boxes, menus, moving a
// window) hand each message to the installed hooks, last installed first, before they act on
// it. A hook that returns nonzero has consumed the message.
#pragma once

#include <win16.h>

#include <vector>

namespace win16::detail {

class MessageFilterHooks {
  public:
    // Installs a hook and returns the one installed before it (null for none).
    FARPROC install(FARPROC hook);
    bool remove(FARPROC hook);
    // The hook installed before `hook`, for DefHookProc.
    FARPROC previous_of(FARPROC hook) const;
    // Runs the chain for a message of a modal loop; true when a hook consumed it.
    bool filter(int code, MSG& msg);

  private:
    std::vector<FARPROC> m_chain;  // the first installed first
};

}  // namespace win16::detail
