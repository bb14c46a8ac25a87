// ksyms: the simulated kernel's function symbols, the shapes of its kernel
// stacks on blocking paths, and the kernel symbol file.
//
// The symbols do not depend on the seed: every job of the generator runs on
// the same kernel. Addresses start at 0xf0040000; each function's size
// follows from a hash of its name. The file lists one symbol a line as
// "address size type name" (hexadecimal address and size), in an order
// that is not the address order, so that a reader has to sort.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>

#include "gen.h"

namespace {

const char *const k_names[] = {
    "_start", "main", "trap", "syscall_trap", "pagefault", "as_fault", "segvn_fault",
    "segmap_fault", "segkp_fault", "hat_memload", "sfmmu_tlb_miss", "page_lookup",
    "page_io_wait", "pvn_read_kluster", "swtch", "resume", "disp", "setbackdq",
    "cv_wait", "cv_wait_sig", "cv_timedwait", "cv_timedwait_sig", "cv_waituntil_sig",
    "cv_signal", "cv_broadcast", "sema_p", "sema_v", "turnstile_block",
    "turnstile_wakeup", "mutex_vector_enter", "mutex_exit", "rw_enter", "rw_exit",
    "biowait", "biodone", "bread_common", "bwrite_common", "bdev_strategy",
    "sd_strategy", "sd_start_cmds", "ufs_read", "ufs_write", "ufs_getpage",
    "ufs_putpage", "rwip", "wrip", "fop_read", "fop_write", "fop_getpage",
    "fop_ioctl", "read", "write", "pread", "pwrite", "ioctl", "open", "close",
    "lseek", "fcntl", "poll_common", "pollsys", "nanosleep", "lwp_cond_wait",
    "lwp_cond_signal", "lwp_mutex_lock", "lwp_mutex_unlock", "lwp_park", "yield",
    "kmem_alloc", "kmem_free", "kmem_cache_alloc", "kmem_cache_free", "copyin",
    "copyout", "uiomove", "strread", "strwrite", "strwaitq", "sowaitq",
    "so_recvmsg", "so_sendmsg", "recvit", "sendit", "tcp_rput_data", "ip_input",
    "clock", "callout_execute", "cyclic_fire", "thread_create", "thread_exit",
    "lwp_create", "lwp_exit", "proc_exit", "exec_common", "fork1", "sigtimedwait",
    "issig", "psig", "sendsig", "post_syscall", "pre_syscall", "gethrtime",
    "pageout_scanner", "fsflush", "hat_pageunload", "page_create_va", "anon_alloc",
    "segvn_create", "as_map", "mmap", "munmap", "brk", "getpid", "gettimeofday",
    "sigprocmask",
};

std::vector<gen_ksym> make_symbols()
{
    std::vector<gen_ksym> syms;
    uint32_t addr = 0xf0040000u;
    for (const char *n : k_names) {
        uint32_t h = 2166136261u;  // FNV-1a
        for (const char *p = n; *p; ++p)
            h = (h ^ uint8_t(*p)) * 16777619u;
        uint32_t size = 0x40 + ((h % 0x600) & ~0xfu);
        syms.push_back({n, addr, size});
        addr += size + 0x10 * ((h >> 16) % 4);
    }
    // Fillers: the rest of a kernel text.
    static std::vector<std::string> fill;
    if (fill.empty())
        for (int i = 0; i < 96; ++i)
            fill.push_back("kmod_func_" + std::to_string(i));
    for (const std::string &n : fill) {
        uint32_t size = 0x80 + 0x20 * uint32_t(n.size() % 7);
        syms.push_back({n.c_str(), addr, size});
        addr += size;
    }
    return syms;
}

std::vector<std::vector<int>> make_shapes()
{
    static const std::vector<std::vector<const char *>> names = {
        {"swtch", "cv_wait", "biowait", "ufs_getpage", "fop_getpage", "segmap_fault", "rwip",
         "ufs_read", "fop_read", "read", "syscall_trap"},
        {"swtch", "cv_wait", "biowait", "ufs_putpage", "wrip", "ufs_write", "fop_write", "write",
         "syscall_trap"},
        {"swtch", "cv_wait", "page_io_wait", "ufs_getpage", "segvn_fault", "as_fault",
         "pagefault", "trap"},
        {"swtch", "cv_wait_sig", "lwp_cond_wait", "syscall_trap"},
        {"swtch", "turnstile_block", "mutex_vector_enter", "lwp_mutex_lock", "syscall_trap"},
        {"swtch", "cv_timedwait_sig", "poll_common", "pollsys", "syscall_trap"},
        {"swtch", "cv_timedwait_sig", "cv_waituntil_sig", "nanosleep", "syscall_trap"},
    };
    std::vector<std::vector<int>> shapes;
    for (const auto &s : names) {
        std::vector<int> v;
        for (const char *n : s)
            v.push_back(gen_ksym_index(n));
        shapes.push_back(v);
    }
    return shapes;
}

}  // namespace

const std::vector<gen_ksym> &gen_ksyms()
{
    static const std::vector<gen_ksym> syms = make_symbols();
    return syms;
}

int gen_ksym_index(const char *name)
{
    const std::vector<gen_ksym> &s = gen_ksyms();
    for (size_t i = 0; i < s.size(); ++i)
        if (std::strcmp(s[i].name, name) == 0)
            return int(i);
    std::fprintf(stderr, "xylgen: no kernel symbol %s\n", name);
    std::abort();
}

const std::vector<int> &gen_stack_shape(int kind)
{
    static const std::vector<std::vector<int>> shapes = make_shapes();
    return shapes[size_t(kind)];
}

bool gen_write_ksyms_file(const std::string &path, std::string &err)
{
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) {
        err = path + ": " + std::strerror(errno);
        return false;
    }
    const std::vector<gen_ksym> &s = gen_ksyms();
    size_t n = s.size();
    // A stride prime to n visits every symbol once.
    size_t stride = 37;
    while (std::gcd(stride, n) != 1)
        stride += 2;
    for (size_t i = 0; i < n; ++i) {
        const gen_ksym &k = s[(i * stride) % n];
        std::fprintf(f, "%08x %x %s %s\n", k.addr, k.size, k.size > 0x100 ? "T" : "t", k.name);
    }
    if (std::fclose(f) != 0) {
        err = path + ": write failed";
        return false;
    }
    return true;
}
