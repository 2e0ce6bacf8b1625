// The message-filter hooks.
#include "user/hooks.h"

#include <algorithm>

#include "platform.h"

namespace win16::detail {

FARPROC MessageFilterHooks::install(FARPROC hook) {
    FARPROC previous = m_chain.empty() ? nullptr : m_chain.back();
    m_chain.push_back(hook);
    return previous;
}

bool MessageFilterHooks::remove(FARPROC hook) {
    auto found = std::find(m_chain.begin(), m_chain.end(), hook);
    if (found == m_chain.end()) return false;
    m_chain.erase(found);
    return true;
}

FARPROC MessageFilterHooks::previous_of(FARPROC hook) const {
    auto found = std::find(m_chain.begin(), m_chain.end(), hook);
    if (found == m_chain.end() || found == m_chain.begin()) return nullptr;
    return *(found - 1);
}

bool MessageFilterHooks::filter(int code, MSG& msg) {
    if (m_chain.empty()) return false;
    auto hook = reinterpret_cast<HOOKPROC>(m_chain.back());
    return hook(code, 0, PointerToLParam(&msg)) != 0;
}

MessageFilterHooks& message_filter_hooks() { return Platform::current().hooks(); }

}  // namespace win16::detail

using win16::detail::message_filter_hooks;

FARPROC SetWindowsHook(int kind, FARPROC hook) {
    if (kind != WH_MSGFILTER || !hook) return nullptr;
    return message_filter_hooks().install(hook);
}

BOOL UnhookWindowsHook(int kind, FARPROC hook) {
    if (kind != WH_MSGFILTER) return FALSE;
    return message_filter_hooks().remove(hook) ? TRUE : FALSE;
}

LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, FARPROC* next) {
    // `next` holds the hook installed before the caller, as SetWindowsHook returned it.
    if (!next || !*next) return 0;
    return reinterpret_cast<HOOKPROC>(*next)(code, wParam, lParam);
}
