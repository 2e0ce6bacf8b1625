// The message-filter hooks.
#include "user/hooks.h"

#include <algorithm>

namespace win16::detail {

FARPROC MessageFilterHooks::install(FARPROC hook) {
    FARPROC previous = m_chain.empty() ? nullptr : m_chain.back();
    m_chain.push_back(hook);
    return previous;
}

// A hook installed twice loses its oldest entry, since the search runs from the front; an unknown
// one gives false.
bool MessageFilterHooks::remove(FARPROC hook) {
    auto found = std::find(m_chain.begin(), m_chain.end(), hook);
    if (found == m_chain.end())
        return false;
    m_chain.erase(found);
    return true;
}

FARPROC MessageFilterHooks::previous_of(FARPROC hook) const {
    auto found = std::find(m_chain.begin(), m_chain.end(), hook);
    if (found == m_chain.end() || found == m_chain.begin())
        return nullptr;
    return *(found - 1);
}

// Only the newest hook is called here; an older one runs if the newer passes the message on, as
// through DefHookProc. It gets a pointer to `msg` itself, so its changes reach the caller.
bool MessageFilterHooks::filter(int code, MSG& msg) {
    if (m_chain.empty())
        return false;
    auto hook = reinterpret_cast<HOOKPROC>(m_chain.back());
    return hook(code, 0, PointerToLParam(&msg)) != 0;
}

}  // namespace win16::detail
