// The parts of the seam that every system shares.
#include "gui/core/platform.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <chrono>
#endif

#include <atomic>

namespace gui {

uint32_t tickCount()
{
#if defined(_WIN32)
    return GetTickCount();
#else
    // What GetTickCount is elsewhere: std::chrono's steady clock is
    // monotonic on every system we build for.
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
#endif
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
