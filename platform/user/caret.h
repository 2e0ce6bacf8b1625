// The caret's blink, as hosts see it.
#pragma once

#include <win16.h>

namespace win16::detail {

// The caret blinks with a timer of this id on its window. On a virtual clock the timer is
// host-driven: it never comes due by itself, so the caret stays shown, pictures do not depend
// on how much time passed, and a run that waits for nothing else still ends. A host that wants
// a blink fires the timer (TimerTable::fire_now).
constexpr UINT kCaretBlinkTimer = 0xFFF0;

}  // namespace win16::detail
