// xylu_mapguard: reads of a trace's mapping that survive the file being cut
// short while it is loaded.
//
// A trace stays mapped while it is loaded, and every event keeps handles
// into the mapping. When another program truncates the file (or copies a
// shorter file over it), a read of a page past the new end raises SIGBUS,
// which would end the process. The handler here looks the faulting address
// up among the guarded mappings; when it lies in one, the pages from the
// faulting one to the end of that mapping are replaced by zero pages and
// the read is retried: the reader sees a damaged record (its bounds checks
// hold within the mapping), and the mapping is marked as hit so that the
// caller can tell the user that the file changed. A fault outside every
// guarded mapping goes to the disposition that was in place before.
//
// The handler reads a fixed table of slots and calls only mmap, so it is
// safe in a signal handler and on any thread (the loader parses on
// several).
#include <errno.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "xylu_internal.h"

namespace {

// Guarded mappings at one time: a few traces are loaded at once at most
// (the viewer holds the old one while it loads the new one); a mapping
// that finds no free slot is simply not guarded.
constexpr int k_slots = 64;

struct guard_slot {
    std::atomic<uintptr_t> begin{0};   // 0: free
    std::atomic<uintptr_t> end{0};     // page-rounded
    std::atomic<int> hit{0};
};

guard_slot g_slots[k_slots];
uintptr_t g_page = 4096;
struct sigaction g_previous;
std::atomic<bool> g_installed{false};

void on_sigbus(int sig, siginfo_t *info, void *context);
void install();
void to_previous(int sig, siginfo_t *info, void *context);

}  // namespace

namespace xylu {

void map_guard_add(const void *map, size_t size)
{
    install();
    uintptr_t b = reinterpret_cast<uintptr_t>(map);
    uintptr_t e = (b + size + g_page - 1) & ~(g_page - 1);
    for (guard_slot &s : g_slots) {
        uintptr_t expected = 0;
        // The slot is claimed with a marker that no address equals, and
        // its end is set before its begin shows the range to the handler.
        if (s.begin.compare_exchange_strong(expected, 1)) {
            s.hit.store(0);
            s.end.store(e);
            s.begin.store(b, std::memory_order_release);
            return;
        }
    }
}

void map_guard_remove(const void *map)
{
    uintptr_t b = reinterpret_cast<uintptr_t>(map);
    for (guard_slot &s : g_slots) {
        if (s.begin.load() == b) {
            s.end.store(0);
            s.hit.store(0);
            s.begin.store(0, std::memory_order_release);
            return;
        }
    }
}

bool map_guard_hit(const void *map)
{
    uintptr_t b = reinterpret_cast<uintptr_t>(map);
    for (guard_slot &s : g_slots)
        if (s.begin.load() == b)
            return s.hit.load() != 0;
    return false;
}

}  // namespace xylu

namespace {

void install()
{
    bool expected = false;
    if (!g_installed.compare_exchange_strong(expected, true))
        return;
    long page = sysconf(_SC_PAGESIZE);
    if (page > 0)
        g_page = (uintptr_t)page;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_sigbus;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGBUS, &sa, &g_previous);
}

void on_sigbus(int sig, siginfo_t *info, void *context)
{
    int saved_errno = errno;
    uintptr_t a = reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr);
    for (guard_slot &s : g_slots) {
        uintptr_t b = s.begin.load(std::memory_order_acquire);
        uintptr_t e = s.end.load();
        if (b <= 1 || a < b || a >= e)
            continue;
        uintptr_t page = a & ~(g_page - 1);
        void *r = mmap(reinterpret_cast<void *>(page), e - page, PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (r != MAP_FAILED) {
            s.hit.store(1);
            errno = saved_errno;
            return;
        }
        break;
    }
    errno = saved_errno;
    to_previous(sig, info, context);
}

// Hands a fault that is not a guarded mapping's to what was there before:
// its handler, or the default disposition put back and the signal raised
// again, which ends the process as it would have ended.
void to_previous(int sig, siginfo_t *info, void *context)
{
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) {
            g_previous.sa_sigaction(sig, info, context);
            return;
        }
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
        return;
    }
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGBUS, &dfl, nullptr);
    raise(sig);
}

}  // namespace
