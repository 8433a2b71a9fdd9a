// Processing and parameter changes run on the host's audio thread, where an
// allocation or a release can block: prove that neither calls the heap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "shell/korvane.h"
#include "tests/fake_host.h"

// Every call into the heap on the counting thread is counted: malloc,
// calloc, realloc, free and the aligned forms, interposed here and passed on
// to glibc's own (__libc_*), so operator new and delete are counted through
// them too. The sanitizers interpose the same functions themselves, and two
// interposers conflict; there only operator new and delete are replaced and
// counted, and the C allocator goes unwatched.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define KORVANE_COUNTS_MALLOC 1
#else
#define KORVANE_COUNTS_MALLOC 0
#endif

namespace {

thread_local bool counting = false;
thread_local long heapCalls = 0;

void count()
{
    if (counting)
        ++heapCalls;
}

} // namespace

#if KORVANE_COUNTS_MALLOC
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size)
{
    count();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size)
{
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size)
{
    count();
    return __libc_realloc(p, size);
}
void free(void* p)
{
    if (p != nullptr)
        count();
    __libc_free(p);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** p, std::size_t alignment, std::size_t size)
{
    count();
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return 22;  // EINVAL
    *p = __libc_memalign(alignment, size);
    return *p != nullptr || size == 0 ? 0 : 12;  // ENOMEM
}
}
#else
namespace {

void* allocate(std::size_t size)
{
    count();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release(void* p) noexcept
{
    if (p != nullptr)
        count();
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    count();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
#endif

namespace korvane {
namespace {

struct HeapCallCounter {
    HeapCallCounter()
    {
        heapCalls = 0;
        counting = true;
    }
    ~HeapCallCounter() { counting = false; }
    long count() const { return heapCalls; }
};

// Keeps the compiler from pairing away an allocation and its release.
void* volatile sink = nullptr;

TEST(RealTime, CounterSeesEveryHeapCall)
{
    {
        HeapCallCounter counter;
        sink = new int(3);
        delete static_cast<int*>(sink);
        EXPECT_EQ(counter.count(), 2) << "new and delete";
    }
#if KORVANE_COUNTS_MALLOC
    HeapCallCounter counter;
    sink = std::malloc(16);
    sink = std::realloc(sink, 4096);
    std::free(sink);
    sink = std::calloc(4, 8);
    std::free(sink);
    EXPECT_EQ(counter.count(), 5) << "malloc, realloc, free, calloc, free";
#endif
}

TEST(RealTime, ProcessingAndParameterChangesNeverAllocate)
{
    for (const PluginDefinition* d : {&kKorvanePlugin, &kBlazewoundPlugin}) {
        for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
            testing::host() = {};
            testing::host().sampleRate = static_cast<intptr_t>(rate);
            CKorvane effect(&testing::hostCallback, *d);
            AEffect* e = effect.getAeffect();
            std::vector<float> x(512, 0.1f), y(512);
            std::vector<double> xd(512, 0.1), yd(512);
            float* in[] = {x.data()};
            float* out[] = {y.data()};
            double* ind[] = {xd.data()};
            double* outd[] = {yd.data()};

            HeapCallCounter counter;
            for (int32_t i = 0; i < 11; ++i)
                e->setParameter(e, i, 0.3f + 0.05f * static_cast<float>(i));
            e->setParameter(e, kParamBypass, 0.0f);
            e->processReplacing(e, in, out, 512);
            e->processDoubleReplacing(e, ind, outd, 512);
            e->processReplacing(e, in, out, 37);
            e->dispatcher(e, effSetProgram, 0, 3, nullptr, 0.0f);
            EXPECT_EQ(counter.count(), 0) << d->effectName << " at " << rate;
        }
    }
}

} // namespace
} // namespace korvane
