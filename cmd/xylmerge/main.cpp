// The xylmerge command: merges the per-process trace files of one job into
// one merged trace file. This unit holds the run order, the command line,
// the trace list file, the fatal reporter and file removal.
#include "main.h"

#include <fcntl.h>
#include <libintl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "clock.h"
#include "files.h"
#include "ksyms.h"
#include "outfile.h"
#include "print.h"
#include "scan.h"
#include "table.h"

#ifndef XYLMERGE_LOCALEDIR
#define XYLMERGE_LOCALEDIR "/usr/share/locale"
#endif

extern char **environ;

const char *g_cmdname = "xylmerge";
const char *g_outfilename = nullptr;
const char *g_ksyms_file_name = nullptr;
const char *g_listfilename = nullptr;
int g_print = 0;
int g_verbose = 0;
const char *g_clockfilename = nullptr;
std::string g_unused_clockfile;
const char *g_malloc_err_str = "internal error: out of memory";

// Set while the process waits at start for a debugger; an attached debugger
// clears it ("set var g_wait_for_attach = 0") to let the run go on.
volatile int g_wait_for_attach = 0;

// Limits of the trace list file.
enum {
    LIST_LINE_MAX = 4095,
    LIST_HOST_MAX = 255,
    LIST_PATH_MAX = 1023,
    LIST_WORD_MAX = 31,
};

static const char LIST_MAGIC[] = "Hix HPC Vardo\n";

// A line (with its newline, when it has one) longer than the limit.
static bool s_too_long(const std::string &line)
{
    size_t len = line.size() - (!line.empty() && line.back() == '\n');
    return len > LIST_LINE_MAX;
}

[[maybe_unused]] static void s_out_of_memory();
static std::string s_format(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[maybe_unused]] static bool s_usable_clock_file(const char *path);

#ifndef XYLMERGE_NO_MAIN
int main(int argc, char **argv)
{
    setlocale(LC_ALL, "");
    const char *localedir = getenv("XYLMERGE_LOCALEDIR");
    bindtextdomain("SYS_TEST", localedir && *localedir ? localedir : XYLMERGE_LOCALEDIR);
    textdomain("SYS_TEST");
    g_malloc_err_str = gettext("internal error: out of memory");
    std::set_new_handler(s_out_of_memory);
    outfile_catch_signals();

    if (getenv("XYLMERGEWAITFORATTACH")) {
        g_wait_for_attach = 1;
        char host[65] = "";
        gethostname(host, sizeof host - 1);
        host[sizeof host - 1] = '\0';
        fprintf(stderr, "Paused: please attach to xylmerge host %s pid %d\n", host, (int)getpid());
        fflush(stderr);
        while (g_wait_for_attach)
            sleep(1);
    }

    g_cmdname = argv[0] ? argv[0] : "xylmerge";
    int n = 0;
    std::vector<std::string> list = scanargs(argc, argv, &n);

    // What would fail late or destroy an input is found before loading:
    // the inputs are checked, and the file to write is made now.
    check_run_files(n, list, g_listfilename);
    outfile_open(g_outfilename);

    if (g_ksyms_file_name)
        ksym_init(g_ksyms_file_name);

    load_tracefiles(n, list);

    if (get_table_size(TABLE_EVENTS) > 0)
        print_merged_output();
    else
        outfile_discard();
    // A device written in place holds no merged trace: the inputs stay.
    bool keep_inputs = outfile_is_device();
    if (!keep_inputs)
        remove_loaded_tracefiles();

    free_tables();
    if (!keep_inputs) {
        delete_tracefiles(n, list);
        // The clock file of a one-host job is not used; it goes with the
        // inputs when it is one.
        if (!g_unused_clockfile.empty() && s_usable_clock_file(g_unused_clockfile.c_str()))
            delete_file(g_unused_clockfile.c_str());
    }

    if (g_events_lost)
        printf("%s", gettext("Warning: some events have been lost because the number of events "
                             "exceeded the maximum file size.\n"));
    fflush(stdout);
    return 0;
}
#endif

std::vector<std::string> scanargs(int argc, char **argv, int *n)
{
    g_ksyms_file_name = nullptr;
    g_outfilename = nullptr;
    g_listfilename = nullptr;
    const char *listfile = nullptr;
    int error = 0;
    int c;
    // "+": options end at the first operand.
    while ((c = getopt(argc, argv, "+o:k:f:vps")) != -1) {
        switch (c) {
        case 'o': g_outfilename = optarg; break;
        case 'k': g_ksyms_file_name = optarg; break;
        case 'f': listfile = optarg; break;
        case 'v': g_verbose = 1; break;
        case 's': g_verbose = 0; break;
        case 'p': g_print = 1; break;
        default: error = 1; break;
        }
    }
    if (error)
        usage(nullptr);
    if (!g_outfilename)
        usage("no output file specified (-o)");

    std::vector<std::string> list;
    for (int i = optind; i < argc; i++)
        list.push_back(argv[i]);
    if (list.empty() && !listfile)
        usage("no trace file specified");
    if (!list.empty() && listfile)
        usage("use of -f incompatible with specifying trace files");

    if (listfile) {
        g_listfilename = listfile;
        return get_tracefile_list(listfile, n);
    }

    for (const std::string &entry : list)
        if (entry.find(':') == std::string::npos)
            fail(0, gettext("trace file %s is not of the form host:path"), entry.c_str());
    *n = (int)list.size();
    return list;
}

void usage(const char *reason)
{
    if (reason)
        fprintf(stderr, gettext("%s: %s\n"), g_cmdname, reason);
    fprintf(stderr,
            gettext("\nUsage: %s -v -s -p -o <output_file> \n"
                    "   [-k <kernel_symbols_file]  <xyl_tracefile> ...\n\n"
                    "  -v      -- verbose, show processing steps (default)\n"
                    "  -s      -- silent, don't show processing steps\n"
                    "  -p      -- print, dump out records after processing\n\n"),
            g_cmdname);
    exit(1);
}

unsigned processor_count()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return (unsigned)CPU_COUNT(&set);
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? (unsigned)n : 1;
}

static thread_local fail_hook_fn t_fail_hook = nullptr;

void set_thread_fail_hook(fail_hook_fn hook)
{
    t_fail_hook = hook;
}

void fail(int errno_flag, const char *format, ...)
{
    int saved = errno;
    if (t_fail_hook) {
        std::string message;
        va_list ap, again;
        va_start(ap, format);
        va_copy(again, ap);
        int len = vsnprintf(nullptr, 0, format, ap);
        va_end(ap);
        if (len > 0) {
            message.resize((size_t)len + 1);
            vsnprintf(message.data(), message.size(), format, again);
            message.resize((size_t)len);
        }
        va_end(again);
        if (errno_flag) {
            const char *form = gettext(": %s");
            const char *what = strerror(saved);
            std::string tail(strlen(form) + strlen(what), '\0');
            tail.resize((size_t)std::max(0, snprintf(tail.data(), tail.size() + 1, form, what)));
            message += tail;
        }
        t_fail_hook(message);
        abort();  // a hook must not return
    }
    fflush(stdout);
    fprintf(stderr, gettext("%s: "), g_cmdname);
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
    if (errno_flag)
        fprintf(stderr, gettext(": %s"), strerror(saved));
    fputs(gettext("\n"), stderr);
    exit(1);
}

void delete_file(const char *path)
{
    // Only a regular file: a device or anything else named in its place is
    // never what the run meant to remove.
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // "--": a path that begins with '-' is still a path.
    char rm[] = "/bin/rm", dashes[] = "--";
    std::string p(path);
    char *args[] = {rm, dashes, p.data(), nullptr};
    pid_t pid;
    fflush(stdout);
    if (posix_spawn(&pid, rm, nullptr, nullptr, args, environ) != 0)
        return;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

std::vector<std::string> get_tracefile_list(const char *path, int *n)
{
    *n = 0;
    std::string data;
    int read = !path || !*path ? -1 : read_whole_file(path, data);
    if (read == -1) {
        fprintf(stderr, "unable to read file %s\n", path ? path : "");
        exit(1);
    }
    if (read == -3)
        fail(0, gettext("list file %s is not a regular file"), path);
    tracelist list;
    std::string err;
    int rc = parse_tracefile_list(data.data(), data.size(), path, list, err);
    if (list.counted) {
        printf("Processing %d files...\n", list.count);
        fflush(stdout);
    }
    if (rc != 0) {
        fputs(err.c_str(), stderr);
        exit(1);
    }

    bool same_host = true;
    for (const std::string &h : list.hosts)
        if (h != list.hosts[0])
            same_host = false;
    g_clockfilename = nullptr;
    if (!list.clockfile.empty()) {
        if (same_host) {
            // One host, one clock: the clock file is not needed. It is
            // removed with the other inputs once the run has succeeded, so
            // that a failed run leaves it where it was.
            g_unused_clockfile = list.clockfile;
        } else {
            g_clockfilename = strdup(list.clockfile.c_str());
            if (!g_clockfilename)
                fail(0, "%s", g_malloc_err_str);
        }
    }
    *n = (int)list.entries.size();
    return std::move(list.entries);
}

int read_whole_file(const char *path, std::string &data)
{
    int fd = open_input_file(path);
    if (fd == -2)
        return -3;
    if (fd < 0)
        return -1;
    char buf[65536];
    for (;;) {
        ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            return -1;
        }
        if (got == 0)
            break;
        data.append(buf, (size_t)got);
    }
    return close(fd) == 0 ? 0 : -2;
}

// ---------------------------------------------------------------------------
// Trace list file parser
// ---------------------------------------------------------------------------

namespace {

// A cursor over the lines of a list file image.
struct line_reader {
    const char *p;
    const char *end;
    int number = 0;

    // The next line with its newline, if any; false at the end of the data.
    bool next(std::string &line)
    {
        if (p >= end)
            return false;
        const char *nl = static_cast<const char *>(memchr(p, '\n', (size_t)(end - p)));
        const char *stop = nl ? nl + 1 : end;
        line.assign(p, (size_t)(stop - p));
        p = stop;
        number++;
        return true;
    }
};

// A list that failed keeps only its count.
void s_drop_entries(tracelist &list)
{
    list.entries.clear();
    list.hosts.clear();
    list.clockfile.clear();
}

// The scanning of "%d": leading white space, then the number.
bool scan_int(const char *&s, long long lo, long long hi, long long &value)
{
    while (is_blank(*s))
        s++;
    const char *q = s;
    bool neg = false;
    if (*q == '+' || *q == '-')
        neg = *q++ == '-';
    if (*q < '0' || *q > '9')
        return false;
    long long v = 0;
    for (; *q >= '0' && *q <= '9'; q++) {
        v = v * 10 + (*q - '0');
        if (v > hi + 1 || v > 1LL << 40)
            return false;
    }
    v = neg ? -v : v;
    if (v < lo || v > hi)
        return false;
    value = v;
    s = q;
    return true;
}

}  // namespace

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool scan_word(const char *&s, std::string &word)
{
    while (is_blank(*s))
        s++;
    const char *q = s;
    while (*q && !is_blank(*q))
        q++;
    if (q == s)
        return false;
    word.assign(s, (size_t)(q - s));
    s = q;
    return true;
}

int parse_tracefile_list(const char *data, size_t size, const char *path, tracelist &out,
                         std::string &err)
{
    out = tracelist();
    line_reader in{data, data + size};
    std::string line;
    auto bad = [&](const char *what) {
        s_drop_entries(out);
        err = s_format("%s: line %d: %s\n", path, in.number, what);
        return -1;
    };

    if (!in.next(line) || line != LIST_MAGIC) {
        err = s_format("Not a Vardo XYL file %s - cannot process\n", path);
        return -1;
    }

    if (!in.next(line)) {
        err = s_format("%s: line 2: no count of trace files\n", path);
        return -1;
    }
    if (s_too_long(line) || memchr(line.data(), '\0', line.size()))
        return bad("line too long or not text");
    long long count;
    const char *s = line.c_str();
    if (!scan_int(s, INT32_MIN, INT32_MAX, count))
        return bad("no count of trace files");
    out.count = (int)count;
    out.counted = true;
    int n = count < 1 ? 0 : (int)count;

    // Entries are collected first: the count alone sizes nothing, so a
    // count larger than the file can hold costs no memory.
    std::vector<std::pair<int, std::string>> entries;
    for (int i = 0; i < n; i++) {
        if (!in.next(line)) {
            err = s_format("%s: line %d: %d trace file entries expected, %d found\n", path,
                           in.number + 1, n, i);
            s_drop_entries(out);
            return -1;
        }
        if (s_too_long(line))
            return bad("line too long");
        if (memchr(line.data(), '\0', line.size()))
            return bad("not a text line");
        long long rank;
        std::string host, file;
        s = line.c_str();
        if (!scan_int(s, INT32_MIN, INT32_MAX, rank) || !scan_word(s, host) ||
            !scan_word(s, file))
            return bad("expected rank, host name and path");
        if (host.size() > LIST_HOST_MAX)
            return bad("host name too long");
        if (host.find(':') != std::string::npos)
            return bad("host name contains a colon");
        if (file.size() > LIST_PATH_MAX)
            return bad("path too long");
        if (rank < 0 || rank >= n) {
            err = s_format("%s: line %d: rank %lld outside 0 to %d\n", path, in.number, rank,
                           n - 1);
            s_drop_entries(out);
            return -1;
        }
        entries.emplace_back((int)rank, host + ":" + file);
        out.hosts.push_back(host);
    }
    out.entries.assign((size_t)n, std::string());
    std::vector<char> seen((size_t)n, 0);
    for (size_t i = 0; i < entries.size(); i++) {
        int rank = entries[i].first;
        if (seen[(size_t)rank]) {
            err = s_format("%s: line %d: rank %d repeated\n", path, (int)i + 3, rank);
            s_drop_entries(out);
            return -1;
        }
        seen[(size_t)rank] = 1;
        out.entries[(size_t)rank] = std::move(entries[i].second);
    }

    // The optional clockfile line; a line of white space only is no line.
    if (in.next(line)) {
        if (s_too_long(line)) {
            s_drop_entries(out);
            return bad("line too long");
        }
        std::string word, file;
        s = line.c_str();
        bool blank = !scan_word(s, word);
        if (!blank) {
            if (word.size() > LIST_WORD_MAX || word != "clockfile" || !scan_word(s, file) ||
                memchr(line.data(), '\0', line.size())) {
                err = s_format("invalid record: %s\n", line.c_str());
                s_drop_entries(out);
                return -1;
            }
            if (file.size() > LIST_PATH_MAX) {
                s_drop_entries(out);
                return bad("path too long");
            }
            out.clockfile = file;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// A clock file that the clock module would use: a regular file of the
// clock file's form, and not one of the job's trace files.
static bool s_usable_clock_file(const char *path)
{
    if (clock_file_is_trace_file())
        return false;
    std::string data;
    if (read_whole_file(path, data) != 0)
        return false;
    int32_t ranks;
    int64_t rows;
    return clock_check_image(reinterpret_cast<const uint8_t *>(data.data()), data.size(), &ranks,
                             &rows) == 0;
}

static void s_out_of_memory()
{
    fail(0, "%s", g_malloc_err_str);
}

static std::string s_format(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    char small[512];
    va_list ap2;
    va_copy(ap2, ap);
    int len = vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    std::string result;
    if (len < 0) {
        va_end(ap2);
        return result;
    }
    if ((size_t)len < sizeof small) {
        result.assign(small, (size_t)len);
    } else {
        result.resize((size_t)len + 1);
        vsnprintf(result.data(), result.size(), format, ap2);
        result.resize((size_t)len);
    }
    va_end(ap2);
    return result;
}
