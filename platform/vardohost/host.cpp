// The debugger-host stand-in: every host function and variable that a
// job-launch plug-in imports, each driven by a setting and each call
// written to the record in order. Numbered messages are formatted from a
// per-number table that settings can change.
#include "vardohost.h"

#include "vardo_host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Answers each host import from two pieces of shared state: a map of text settings and an ordered
// list of record lines. A call typically reads its setting through vh_get or one of the typed
// readers over it, works out a result, writes a line with vh_record and returns. Settings are
// looked up at the time of the call, except for those that stand behind plain host variables,
// which vh_set pushes out at once. The RTE_ pointers start on the host_ functions here, and
// RTE_Init_lib rebinds them to a loaded library. Nothing takes a lock, so callers must not
// overlap.
std::map<std::string, std::string> g_settings;
std::vector<std::string> g_record;
FILE *g_echo = nullptr;
// Indexed by rank; a rank that was passed over holds 0.
std::vector<int> g_debugee_pids;
void *g_library = nullptr;

// Formats in two passes, first to measure and then to write. A va_list can be walked only once, so
// the measuring pass gets the copy; the second pass uses up ap, and the caller may do nothing more
// with it than va_end.
std::string format_v(const char *format, va_list ap)
{
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string("(bad format ") + format + ")";
    // One byte more than the text, because vsnprintf also writes a terminator: five characters
    // need a buffer of six, cut back to five afterwards.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(out.data(), out.size(), format, ap);
    out.resize(static_cast<size_t>(n));
    return out;
}

const char *bool_text(bool b) { return b ? "true" : "false"; }

// The host's own answers before a launch library binds the pointers.
int host_get_jobid(int *job)
{
    long v = vh_get_long("rte.jobid", 0);
    if (job)
        *job = static_cast<int>(v);
    vh_record("RTE_get_jobid() = 0 -> %ld", v);
    return 0;
}

int host_get_procnum(int job, int *np)
{
    long v = vh_get_long("rte.procnum", 1);
    if (np)
        *np = static_cast<int>(v);
    vh_record("RTE_get_procnum(%d) = 0 -> %ld", job, v);
    return 0;
}

int host_get_myrank(int *rank)
{
    long v = vh_get_long("rte.myrank", 0);
    if (rank)
        *rank = static_cast<int>(v);
    vh_record("RTE_get_myrank() = 0 -> %ld", v);
    return 0;
}

// Null means that no error is set. Otherwise the text lives in a static string, so the pointer
// holds only until the next call that finds an error.
const char *host_sperror(const char *prefix)
{
    static std::string text;
    const char *e = vh_get("rte.error");
    vh_record("RTE_sperror(%s)", vh_quote(prefix).c_str());
    if (!e)
        return nullptr;
    text = std::string(prefix ? prefix : "") + e;
    return text.c_str();
}

// Pointers named in the setting "rte.null" (separated by blanks) are set to
// null, as a host without them would have them.
void apply_null_pointers()
{
    const char *list = vh_get("rte.null");
    if (!list)
        return;
    // Blanks around both the list and the names make this a whole-word match, so a name at either
    // end is found and a longer name that contains it is not. A name later dropped from the list
    // does not get its pointer back.
    std::string l = std::string(" ") + list + " ";
    if (l.find(" RTE_get_jobid ") != std::string::npos)
        RTE_get_jobid = nullptr;
    if (l.find(" RTE_get_procnum ") != std::string::npos)
        RTE_get_procnum = nullptr;
    if (l.find(" RTE_get_myrank ") != std::string::npos)
        RTE_get_myrank = nullptr;
    if (l.find(" RTE_sperror ") != std::string::npos)
        RTE_sperror = nullptr;
}

// Used when no "msg.N" setting exists. The conversions in these texts fix what a caller of
// uim_print_err must pass: the server message takes an int and then a string. Null for other
// numbers means there is no text.
const char *default_message(int number)
{
    switch (number) {
    case VARDO_ERR_NPROCS:
        return "%d processes were started, not the number asked for.";
    case VARDO_ERR_NOPROCS:
        return "No processes were started.";
    case VARDO_ERR_NPROCS_SERVER:
        return "%d processes were started on server %s, not the number asked for.";
    case VARDO_ERR_SUBMIT:
        return "The job could not be submitted";
    case VARDO_ERR_LISTPIDS:
        return "The processes of the job could not be listed";
    default:
        return nullptr;
    }
}

// These hold the texts whose pointers mimd_my_hostname, mimd_my_pid and mimd_node_vardo_filename
// return; each pointer is good until the same function is called again.
std::string g_hostname, g_pidtext, g_node_program;

} // namespace

// ---- the stand-in's own interface ----

void vh_set(const char *name, const char *value)
{
    if (!name)
        return;
    // A null value is stored as empty text, which is not the same as unset: vh_get then gives "",
    // vh_get_bool gives false whatever its fallback, and vh_get_long gives its fallback.
    g_settings[name] = value ? value : "";
    std::string n = name;
    const char *v = g_settings[n].c_str();
    if (n == "mpi.port") {
        snprintf(mpi_portname, sizeof mpi_portname, "%s", v);
    } else if (n == "mpi.world") {
        // The fallback is 0, so text that is not a number resets the variable instead of leaving
        // the old value; the other numeric cases below do the same.
        mpip_comm_world = static_cast<MPI_Comm>(vh_get_long(name, 0));
    } else if (n == "mpi.nprocs") {
        mpi_nprocs = static_cast<int>(vh_get_long(name, 0));
    } else if (n == "qel.cat_id") {
        qel_cat_id = static_cast<int>(vh_get_long(name, 0));
    } else if (n == "qel.set_num") {
        qel_cat_set_num = static_cast<int>(vh_get_long(name, 0));
    } else if (n == "qel.lang") {
        // Points into the stored string, so it has to be taken afresh on each set: assigning a
        // longer text can move the characters.
        qel_txtlang = g_settings[n].c_str();
    } else if (n == "rte.null") {
        apply_null_pointers();
    }
}

// Removes only the map entry. Numbers that vh_set copied out, such as mpi_nprocs, keep their last
// value, and pointers cleared through "rte.null" stay null.
void vh_unset(const char *name)
{
    if (name)
        g_settings.erase(name);
}

// Null means unset. The pointer leads into the map and must not be kept across a later vh_set or
// vh_unset of the same name.
const char *vh_get(const char *name)
{
    auto it = g_settings.find(name ? name : "");
    return it == g_settings.end() ? nullptr : it->second.c_str();
}

// The whole text has to be a number. Base 0 takes C prefixes, so "0x10" is 16 and "010" is 8,
// while "12a" gives the fallback. errno is cleared first because strtol sets it on overflow but
// does not reset it on success.
long vh_get_long(const char *name, long fallback)
{
    const char *v = vh_get(name);
    if (!v || !*v)
        return fallback;
    char *end = nullptr;
    errno = 0;
    long n = strtol(v, &end, 0);
    if (errno || *end)
        return fallback;
    return n;
}

// Set text other than the four false forms is true, and case matters: "no" is false, but "No" and
// "off" are true.
bool vh_get_bool(const char *name, bool fallback)
{
    const char *v = vh_get(name);
    if (!v)
        return fallback;
    return !(strcmp(v, "0") == 0 || strcmp(v, "false") == 0 || strcmp(v, "no") == 0 || !*v);
}

void vh_record(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string line = format_v(format, ap);
    va_end(ap);
    g_record.push_back(line);
    // Flushed line by line, so that the echo is complete up to the last call even if the process
    // ends abruptly.
    if (g_echo) {
        fprintf(g_echo, "%s\n", line.c_str());
        fflush(g_echo);
    }
}

// A reference to the live list, which later calls extend; iterators into it do not survive another
// recorded call.
const std::vector<std::string> &vh_record_lines() { return g_record; }

void vh_record_echo(FILE *stream) { g_echo = stream; }

const std::vector<int> &vh_debugee_pids() { return g_debugee_pids; }

// Turns a text into one printable line. Null comes out without quotes, which sets it apart from a
// real text "(null)".
std::string vh_quote(const char *text)
{
    if (!text)
        return "(null)";
    std::string out = "\"";
    // Read as unsigned char so that bytes from 0x80 up compare as positive and print as two hex
    // digits; the two UTF-8 bytes of an e-acute become \xc3\xa9.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        switch (*p) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default:
            if (*p < 0x20 || *p >= 0x7f) {
                char b[8];
                snprintf(b, sizeof b, "\\x%02x", *p);
                out += b;
            } else {
                out += static_cast<char>(*p);
            }
        }
    }
    return out + "\"";
}

// ---- the host's imports ----

extern "C" {

// Pointers rather than functions because RTE_Init_lib and "rte.null" change them at run time; a
// caller has to allow for null.
int (*RTE_get_jobid)(int *) = host_get_jobid;
int (*RTE_get_procnum)(int, int *) = host_get_procnum;
int (*RTE_get_myrank)(int *) = host_get_myrank;
const char *(*RTE_sperror)(const char *) = host_sperror;

int qel_cat_id = 1;
int qel_cat_set_num = 1;
const char *const *qel_txtdb_table = nullptr;
int qel_size_txtdb_table = 0;
const char *qel_txtlang = "C";

char mpi_portname[MPI_MAX_PORT_NAME] = "vardo-port";
MPI_Comm mpip_comm_world = 91;
int mpi_nprocs = 1;

int RTE_Init(void)
{
    int rc = static_cast<int>(vh_get_long("rte.init_rc", 0));
    vh_record("RTE_Init() = %d", rc);
    return rc;
}

// Opens the launch library named by "rte.library" and binds the host's
// pointers to its rte_get_jobid, rte_get_procnum, rte_get_myrank and
// rte_sperror where it has them.
int RTE_Init_lib(void)
{
    const char *path = vh_get("rte.library");
    if (!path || !*path) {
        vh_record("RTE_Init_lib() = -1: no launch library set");
        return -1;
    }
    // Opened once and kept: a later change of the path has no effect after a success, while a
    // failed open is tried again on the next call. RTLD_NOW brings unresolved symbols to light
    // here instead of at a first call, and RTLD_LOCAL keeps the library's names out of later
    // global lookups.
    if (!g_library)
        g_library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!g_library) {
        // dlerror clears its message as it returns it, so the result is read once and kept.
        const char *e = dlerror();
        vh_record("RTE_Init_lib() = -1: %s", e ? e : "dlopen failed");
        return -1;
    }
    // A symbol the library lacks leaves the pointer as it was, so a library without rte_get_jobid
    // still gets the host's own answer.
    if (void *p = dlsym(g_library, "rte_get_jobid"))
        RTE_get_jobid = reinterpret_cast<int (*)(int *)>(p);
    if (void *p = dlsym(g_library, "rte_get_procnum"))
        RTE_get_procnum = reinterpret_cast<int (*)(int, int *)>(p);
    if (void *p = dlsym(g_library, "rte_get_myrank"))
        RTE_get_myrank = reinterpret_cast<int (*)(int *)>(p);
    if (void *p = dlsym(g_library, "rte_sperror"))
        RTE_sperror = reinterpret_cast<const char *(*)(const char *)>(p);
    // Has to follow the binding, or the entries just found would overwrite the nulls.
    apply_null_pointers();
    // The result comes from the setting alone; a non-zero code still leaves the library open and
    // the pointers bound.
    int rc = static_cast<int>(vh_get_long("rte.init_lib_rc", 0));
    vh_record("RTE_Init_lib() = %d", rc);
    return rc;
}

void *RTE_get_libhdl(void)
{
    vh_record("RTE_get_libhdl() = %s", g_library ? "library" : "(null)");
    return g_library;
}

// Looks name up in handle; the names in "dlsymf.refuse" (separated by
// blanks) are refused with null, as for an entry the library lacks, and
// without a dlerror text.
void *dlsymf(void *handle, const char *name)
{
    const char *refuse = vh_get("dlsymf.refuse");
    void *p = nullptr;
    bool refused = refuse && name &&
                   (std::string(" ") + refuse + " ").find(std::string(" ") + name + " ") !=
                       std::string::npos;
    // A null handle is stopped here because on Linux it equals RTLD_DEFAULT, and dlsym would
    // search the whole process.
    if (!refused && handle && name)
        p = dlsym(handle, name);
    vh_record("dlsymf(%s) = %s", vh_quote(name).c_str(), p ? "entry" : "(null)");
    return p;
}

int isde_get_tid_arg(void)
{
    long v = vh_get_long("tid_arg", -1);
    vh_record("isde_get_tid_arg() = %ld", v);
    return static_cast<int>(v);
}

void isde_set_attached(bool attached)
{
    // Kept as a setting, so the code driving the host can read the last state back with vh_get;
    // the two mimd setters below work the same way.
    vh_set("attached", attached ? "1" : "0");
    vh_record("isde_set_attached(%s)", bool_text(attached));
}

int mimd_get_partition_size(void)
{
    long v = vh_get_long("partition_size", -1);
    vh_record("mimd_get_partition_size() = %ld", v);
    return static_cast<int>(v);
}

void mimd_set_partition_size(int size)
{
    vh_set("partition_size", std::to_string(size).c_str());
    vh_record("mimd_set_partition_size(%d)", size);
}

void mimd_set_nvardos_started(bool started)
{
    vh_set("nvardos_started", started ? "1" : "0");
    vh_record("mimd_set_nvardos_started(%s)", bool_text(started));
}

void mimd_set_debugee_pid(int rank, int pid, int count)
{
    // The limit of 1048576 keeps a wild rank from growing the list without bound; a rank outside
    // it is recorded but not stored.
    if (rank >= 0 && rank < 1 << 20) {
        // Rank 3 on an empty list makes four entries, the first three 0.
        if (g_debugee_pids.size() <= static_cast<size_t>(rank))
            g_debugee_pids.resize(static_cast<size_t>(rank) + 1, 0);
        g_debugee_pids[static_cast<size_t>(rank)] = pid;
    }
    // Real pids differ from run to run: "pid.hide" records them as "pid".
    if (vh_get_bool("pid.hide", false))
        vh_record("mimd_set_debugee_pid(%d, pid, %d)", rank, count);
    else
        vh_record("mimd_set_debugee_pid(%d, %d, %d)", rank, pid, count);
}

const char *mimd_node_vardo_filename(void)
{
    const char *v = vh_get("node_program");
    g_node_program = v ? v : "vardo.exe";
    vh_record("mimd_node_vardo_filename() = %s", vh_quote(g_node_program.c_str()).c_str());
    return g_node_program.c_str();
}

const char *mimd_my_hostname(void)
{
    const char *v = vh_get("hostname");
    if (v) {
        g_hostname = v;
    } else {
        char buf[256] = "";
        // POSIX leaves open whether a cut-off name is terminated; the zeroed buffer and the byte
        // held back guarantee an end.
        if (gethostname(buf, sizeof buf - 1) != 0)
            snprintf(buf, sizeof buf, "localhost");
        g_hostname = buf;
    }
    vh_record("mimd_my_hostname() = %s", vh_quote(g_hostname.c_str()).c_str());
    return g_hostname.c_str();
}

const char *mimd_my_pid(void)
{
    const char *v = vh_get("pid");
    g_pidtext = v ? v : std::to_string(getpid());
    vh_record("mimd_my_pid() = %s", vh_quote(g_pidtext.c_str()).c_str());
    return g_pidtext.c_str();
}

bool vardo_debug(void)
{
    bool v = vh_get_bool("debug", false);
    vh_record("vardo_debug() = %s", bool_text(v));
    return v;
}

bool nothreads(void)
{
    bool v = vh_get_bool("nothreads", false);
    vh_record("nothreads() = %s", bool_text(v));
    return v;
}

bool optthreads(void)
{
    bool v = vh_get_bool("optthreads", false);
    vh_record("optthreads() = %s", bool_text(v));
    return v;
}

bool is_64bit_host(void)
{
    bool v = vh_get_bool("is_64bit_host", false);
    vh_record("is_64bit_host() = %s", bool_text(v));
    return v;
}

// Changes the real environment of the process, so programs started later by launch_start do not
// see the variable either.
void vardo_unsetenv(const char *name)
{
    vh_record("vardo_unsetenv(%s)", vh_quote(name).c_str());
    if (name)
        unsetenv(name);
}

void timed(const char *label)
{
    vh_record("timed(%s)", vh_quote(label).c_str());
}

// Clamps instead of wrapping: with a 64-bit long, 3000000000 becomes 2147483647.
int long2int(long value)
{
    int v = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    vh_record("long2int(%ld) = %d", value, v);
    return v;
}

// Takes over string, which must be null or come from malloc, and the caller goes on with the
// returned pointer only. text must not point into string, since realloc may free the old block
// before the copy. If memory runs out, the old string comes back unchanged.
char *grow_string(char *string, const char *text)
{
    // Recorded first, while string can still be read.
    vh_record("grow_string(%s, %s)", vh_quote(string).c_str(), vh_quote(text).c_str());
    size_t a = string ? strlen(string) : 0, b = text ? strlen(text) : 0;
    char *out = static_cast<char *>(realloc(string, a + b + 1));
    if (!out)
        return string;
    if (b)
        memcpy(out + a, text, b);
    out[a + b] = '\0';
    return out;
}

void uim_printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string text = format ? format_v(format, ap) : std::string("(null)");
    va_end(ap);
    vh_record("uim_printf %s", vh_quote(text.c_str()).c_str());
}

// A "msg.N" setting wins over the built-in text, and the value "(null)" forces a null result. The
// text is returned unformatted, with its conversions still in it.
const char *uim_get_msg(ErrorNum number)
{
    std::string key = "msg." + std::to_string(number);
    const char *v = vh_get(key.c_str());
    const char *text = v ? (strcmp(v, "(null)") == 0 ? nullptr : v) : default_message(number);
    vh_record("uim_get_msg(%d) = %s", number, vh_quote(text).c_str());
    return text;
}

void uim_print_err(ErrorNum number, ...)
{
    std::string key = "msg." + std::to_string(number);
    const char *v = vh_get(key.c_str());
    // Same choice as in uim_get_msg. A setting that replaces a message must keep conversions that
    // fit the arguments the callers pass.
    const char *format = v ? (strcmp(v, "(null)") == 0 ? nullptr : v) : default_message(number);
    if (!format) {
        vh_record("uim_print_err(%d) (no text)", number);
        return;
    }
    va_list ap;
    va_start(ap, number);
    std::string text = format_v(format, ap);
    va_end(ap);
    vh_record("uim_print_err(%d) %s", number, vh_quote(text.c_str()).c_str());
}

const char *txt_catgets(int cat_id, int set_num, const char *const *table, int table_size,
                        const char *lang, const char *text)
{
    const char *out = text;
    // The table holds pairs, source text then translation, and table_size counts pairs: a size of
    // 2 means four pointers. An entry without a translation is passed over, and with no match the
    // text itself is returned.
    for (int i = 0; table && text && i < table_size; ++i) {
        if (table[2 * i] && strcmp(table[2 * i], text) == 0 && table[2 * i + 1]) {
            out = table[2 * i + 1];
            break;
        }
    }
    // Compares pointers, so a translation that was found is shown even when it reads the same as
    // the source.
    vh_record("txt_catgets(%d, %d, %d, %s, %s)%s", cat_id, set_num, table_size,
              vh_quote(lang).c_str(), vh_quote(text).c_str(),
              out != text ? (" = " + vh_quote(out)).c_str() : "");
    return out;
}

// An MPI failure ends the host, as the real one does.
void mpi_error_check(int rc, const char *what, const char *unit, int line)
{
    // Recorded before the check, so the failing call is in the record and its echo before the
    // process exits.
    vh_record("mpi_error_check(%d, %s, %s, %d)", rc, vh_quote(what).c_str(),
              vh_quote(unit).c_str(), line);
    if (rc != MPI_SUCCESS) {
        fflush(nullptr);
        fprintf(stderr, "vardohost: %s failed in %s line %d: MPI error %d\n", what ? what : "?",
                unit ? unit : "?", line, rc);
        exit(1);
    }
}

void mpi_aux_init(MPI_Comm comm)
{
    vh_record("mpi_aux_init(%d)", comm);
}

} // extern "C"
