// Helpers of the two job-launch plug-ins.
#include "mimd_common.h"

#include "vardo_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Supplies the steps the launch plug-ins share around starting a job: an argument vector with the
// node debugger's options, the place of vardorun, standard input swapped for /dev/null and back,
// and the accept of the debuggers' MPI connection. A vector is filled with mimd_argv_add and the
// option helper, then closed with mimd_argv_finish, whose pointers refer into the stored words.
// The stdin guard carries the state from redirect to restore, so both calls need the same guard.
// Messages written here pass through mimd_cat, which falls back to the untranslated text when the
// catalogue gives null.
const char *mimd_cat(const char *text)
{
    const char *t = txt_catgets(qel_cat_id, qel_cat_set_num, qel_txtdb_table, qel_size_txtdb_table,
                                qel_txtlang, text);
    return t ? t : text;
}

void mimd_argv_add(mimd_argv &v, const char *word)
{
    v.words.emplace_back(word ? word : "");
}

int mimd_argv_count(const mimd_argv &v)
{
    return static_cast<int>(v.words.size());
}

char **mimd_argv_finish(mimd_argv &v)
{
    // The pointers are rebuilt on each call, because adding a word can move the strings and leave
    // older pointers dangling. Two words give a count of 2 and three pointers, the last one null.
    v.ptrs.clear();
    for (auto &w : v.words)
        v.ptrs.push_back(w.data());
    v.ptrs.push_back(nullptr);
    return v.ptrs.data();
}

void mimd_node_options(mimd_argv &v)
{
    if (vardo_debug())
        mimd_argv_add(v, "-debug");
    if (nothreads())
        mimd_argv_add(v, "-nothreads");
    if (optthreads())
        mimd_argv_add(v, "-threads");
    mimd_argv_add(v, "-rp");
    mimd_argv_add(v, mpi_portname);
    mimd_argv_add(v, "-hn");
    mimd_argv_add(v, mimd_my_hostname());
    mimd_argv_add(v, "-hp");
    mimd_argv_add(v, mimd_my_pid());
}

std::string mimd_vardorun_path(const char *pattern)
{
    const char *node = mimd_node_vardo_filename();
    std::string path;
    if (node && *node) {
        std::string n = node;
        size_t slash = n.rfind('/');
        // Searching from the base name keeps a folder that holds the pattern intact. With pattern
        // "vardo.exe", "/a/x-vardo.exe-64" becomes "/a/x-vardorun": what follows the pattern is
        // dropped, what precedes it stays.
        size_t base = slash == std::string::npos ? 0 : slash + 1;
        size_t at = n.find(pattern, base);
        path = at == std::string::npos ? n.substr(0, base) + "vardorun"
                                       : n.substr(0, at) + "vardorun";
    }
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        access(path.c_str(), X_OK) != 0) {
        fprintf(stderr, "%s", mimd_cat("Error: please build and install the \"vardorun\" executable.\n"));
        return std::string();
    }
    return path;
}

void mimd_accept(const char *unit, int line, void (*mark)(const char *label))
{
    if (mark)
        mark("MPI_Comm_accept start");
    MPI_Comm comm = 0;
    int rc = MPI_Comm_accept(mpi_portname, 0, 0, mpip_comm_world, &comm);
    mpi_error_check(rc, "MPI_Comm_accept", unit, line);
    mpi_aux_init(comm);
    if (mark)
        mark("MPI_Comm_accept end");
}

void mimd_jxerror(int n)
{
    const char *text = uim_get_msg(n);
    if (!text)
        return;
    // RTE_sperror itself can be null, so it is tested before the call; a null or empty reason
    // leads to the catalogue's text instead.
    const char *reason = RTE_sperror ? RTE_sperror("") : nullptr;
    if (reason && *reason)
        uim_printf("%s: %s\n", text, reason);
    else
        uim_printf("%s: %s\n", text, mimd_cat("Reason unknown."));
}

bool mimd_stdin_to_devnull(mimd_stdin_guard &g)
{
    g = mimd_stdin_guard();
    if (fcntl(0, F_GETFD) < 0) {
        g.was_closed = true;
    } else {
        // The lower bound of 3 keeps the copy off the three standard descriptors.
        g.kept = fcntl(0, F_DUPFD_CLOEXEC, 3);
        if (g.kept < 0)
            return false;
    }
    int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_fd < 0) {
        if (g.kept >= 0)
            close(g.kept);
        g.kept = -1;
        return false;
    }
    if (null_fd != 0) {
        // dup2 replaces descriptor 0 in one step and clears close-on-exec.
        if (dup2(null_fd, 0) < 0) {
            close(null_fd);
            if (g.kept >= 0)
                close(g.kept);
            g.kept = -1;
            return false;
        }
        close(null_fd);
    } else {
        // Descriptor 0 was closed, so open returned it directly. There is nothing to duplicate,
        // but close-on-exec must go or a launched program would start without standard input.
        fcntl(0, F_SETFD, 0);
    }
    g.active = true;
    return true;
}

void mimd_stdin_restore(mimd_stdin_guard &g)
{
    if (!g.active)
        return;
    if (g.was_closed) {
        close(0);
    } else if (g.kept >= 0) {
        // An interrupted dup2 is repeated, since the copy is closed right afterwards and could not
        // be used again.
        while (dup2(g.kept, 0) < 0 && errno == EINTR) {
        }
        close(g.kept);
    }
    // Resetting the guard turns a second restore into a no-op.
    g = mimd_stdin_guard();
}

void mimd_print_words(int argc, char *const *argv)
{
    for (int i = 0; argv && i < argc; ++i)
        fprintf(stderr, "%s ", argv[i] ? argv[i] : "(null)");
}

bool mimd_plain_name(const char *name)
{
    if (!name || !*name || *name == '-')
        return false;
    for (const char *p = name; *p; ++p) {
        char c = *p;
        // The ranges are spelled out so that the locale cannot admit further letters.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

char *mimd_copy_nonempty(const char *text)
{
    return text && *text ? strdup(text) : nullptr;
}
