// Far pointers. A Win16 program passed addresses through lParam as 32-bit far pointers
// (selector:offset). Ours are tokens of the same shape: each address gets a selector from a
// fixed ring, the same one while it stays in use, so a token lives for as long as the call
// that carries it and far longer, and the table never grows without bound.
#pragma once

#include <win16.h>

#include <unordered_map>
#include <vector>

namespace win16::detail {

class FarPointerTable {
  public:
    static constexpr size_t kSelectors = 0xF000;

    LPARAM to_lparam(const void* pointer);
    // The address of a token, or null for one that was never handed out or has been reused.
    void* to_pointer(LPARAM token) const;

  private:
    std::vector<const void*> m_bases = std::vector<const void*>(kSelectors, nullptr);
    std::unordered_map<const void*, uint16_t> m_selector_of;
    uint16_t m_next = 0;
};

}  // namespace win16::detail
