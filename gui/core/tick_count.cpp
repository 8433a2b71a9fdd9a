#include <chrono>

#include "gui/core/platform.h"

namespace gui {

// A monotonic millisecond clock; std::chrono's steady clock is that on
// every system we build for.
uint32_t tickCount()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

} // namespace gui
