// The parts of the seam that every system shares.
#include "gui/core/platform.h"

#include <atomic>
#include <chrono>

namespace gui {

uint32_t tickCount()
{
    // The steady clock is monotonic on every system we build for; only
    // differences are used, so its epoch does not matter.
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

namespace {
std::atomic<void*> module{nullptr};
} // namespace

void setPlatformModule(void* handle)
{
    module.store(handle, std::memory_order_relaxed);
}

void* platformModule()
{
    return module.load(std::memory_order_relaxed);
}

} // namespace gui
