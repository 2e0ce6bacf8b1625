// Far pointers.
#include "kernel/far_pointers.h"

namespace win16::detail {

namespace {
// Selectors start here, so that no small number, such as a count or a flag, reads as a pointer.
constexpr uint32_t kFirstSelector = 0x0800;
}  // namespace

LPARAM FarPointerTable::to_lparam(const void* pointer) {
    if (!pointer)
        return 0;
    auto found = m_selector_of.find(pointer);
    if (found != m_selector_of.end())
        return static_cast<LPARAM>((kFirstSelector + found->second) << 16);
    uint16_t slot = m_next;
    m_next = static_cast<uint16_t>((m_next + 1) % kSelectors);
    if (m_bases[slot])
        m_selector_of.erase(m_bases[slot]);
    m_bases[slot] = pointer;
    m_selector_of[pointer] = slot;
    return static_cast<LPARAM>((kFirstSelector + slot) << 16);
}

void* FarPointerTable::to_pointer(LPARAM token) const {
    auto value = static_cast<uint32_t>(token);
    uint32_t selector = value >> 16;
    if (selector < kFirstSelector || selector - kFirstSelector >= kSelectors)
        return nullptr;
    const void* base = m_bases[selector - kFirstSelector];
    if (!base)
        return nullptr;
    return const_cast<char*>(static_cast<const char*>(base)) + (value & 0xFFFF);
}

}  // namespace win16::detail
