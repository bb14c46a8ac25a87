// Simulated hosts, remote command-line parsing and the call log of the
// stand-in remote commands.
#include "remote_sim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Stands in for remote hosts with local folders and keeps a log of the calls made to them. A
// command brackets its work with sim_begin, which notes the start time and arguments, and sim_end,
// which takes the end time and appends the line; in between, shell_split reads the remote command
// text and sim_map_path turns a host and path into a local file. Behaviour is steered by
// XYL_REMOTE_ variables read through env_or_null at the time of each call. The functions share no
// other state: the call record is passed by value or reference.
long long now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// An empty variable counts as unset, so a caller can switch a setting off by giving it an empty
// value.
const char *env_or_null(const char *name)
{
    const char *v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Characters that an unquoted shell word may not hold without being
// interpreted (operators, expansions, globbing).
bool is_special(char c) { return std::strchr("|&;<>()$`*?[", c) != nullptr; }

}  // namespace

// Each pass of the outer loop builds one word, and the inner loop joins adjacent quoted and bare
// pieces: a'b c'"d" becomes the single word ab cd. On failure, words keeps what was split before
// the error, so use it only after true.
bool shell_split(const std::string &text, std::vector<std::string> &words, std::string &error)
{
    words.clear();
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && is_blank(text[i]))
            ++i;
        if (i >= n)
            return true;
        // These two matter only as the first character of a word; a#b and a~b pass through
        // unchanged. Quoted or escaped ones start with another character and also pass.
        if (text[i] == '#' || text[i] == '~') {
            error = std::string("unquoted '") + text[i] + "' at the start of a word";
            return false;
        }
        std::string word;
        while (i < n && !is_blank(text[i])) {
            char c = text[i];
            if (c == '\'') {
                // Nothing is special between single quotes, not even a backslash, so the next
                // quote ends the piece. For 'ab' at i = 0, end is 3, two characters are copied and
                // i moves to 4.
                size_t end = text.find('\'', i + 1);
                if (end == std::string::npos) {
                    error = "unterminated single quote";
                    return false;
                }
                word.append(text, i + 1, end - i - 1);
                i = end + 1;
            } else if (c == '"') {
                ++i;
                while (true) {
                    if (i >= n) {
                        error = "unterminated double quote";
                        return false;
                    }
                    char d = text[i];
                    if (d == '"') {
                        ++i;
                        break;
                    }
                    if (d == '$' || d == '`') {
                        error = std::string("expansion '") + d + "' inside double quotes";
                        return false;
                    }
                    // Inside double quotes a backslash escapes just these characters; before
                    // others it stays in the word. So "a\"b" gives a"b, while "a\qb" keeps its
                    // backslash. An escaped newline vanishes and joins the two lines.
                    if (d == '\\' && i + 1 < n && std::strchr("$`\"\\\n", text[i + 1])) {
                        if (text[i + 1] != '\n')
                            word += text[i + 1];
                        i += 2;
                        continue;
                    }
                    word += d;
                    ++i;
                }
            } else if (c == '\\') {
                if (i + 1 >= n) {
                    error = "backslash at the end";
                    return false;
                }
                if (text[i + 1] != '\n')
                    word += text[i + 1];
                i += 2;
            } else if (c == '\n') {
                error = "unquoted newline";
                return false;
            } else if (is_special(c)) {
                error = std::string("unquoted '") + c + "'";
                return false;
            } else {
                word += c;
                ++i;
            }
        }
        // Pushed even when empty, so '' counts as an argument of its own.
        words.push_back(word);
    }
}

// The name becomes a single folder name under the root, which is why a slash and the two dot names
// are refused. Explicit ranges keep the answer independent of the locale.
bool sim_host_name_ok(const std::string &host)
{
    if (host.empty() || host[0] == '-' || host == "." || host == "..")
        return false;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

// Sets local only on success. The host's folder must exist but the path itself need not, so a copy
// can name a file that is yet to be created.
bool sim_map_path(const std::string &host, const std::string &path, std::string &local,
                  std::string &error)
{
    const char *root = env_or_null("XYL_REMOTE_ROOT");
    if (!root) {
        error = "XYL_REMOTE_ROOT is not set";
        return false;
    }
    if (!sim_host_name_ok(host)) {
        error = "bad host name " + host;
        return false;
    }
    std::string dir = std::string(root) + "/" + host;
    struct stat st{};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = host + ": unknown host";
        return false;
    }
    if (path.empty()) {
        error = "empty path";
        return false;
    }
    size_t pos = 0;
    // Compares whole components, so a/../b is refused at its second one while a..b and ... pass.
    // The <= lets the scan look at the empty component after a trailing slash and then stop.
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos)
            slash = path.size();
        if (path.compare(pos, slash - pos, "..") == 0 && slash - pos == 2) {
            error = "path leaves the host: " + path;
            return false;
        }
        pos = slash + 1;
    }
    // Absolute and relative paths land in the same place: for host h, /d/x and d/x both become
    // <root>/h/d/x.
    local = dir + (path[0] == '/' ? "" : "/") + path;
    return true;
}

sim_call sim_begin(const char *prog, int argc, char **argv)
{
    sim_call call;
    call.start_ns = now_ns();
    call.prog = prog;
    for (int i = 0; i < argc; ++i)
        call.argv.emplace_back(argv[i]);
    if (const char *watch = env_or_null("XYL_REMOTE_WATCH")) {
        struct stat st{};
        // Checked once, at the start, so the log tells whether the watched file was already there
        // when this call began.
        call.watch = stat(watch, &st) == 0 ? 1 : 0;
    }
    return call;
}

void sim_delay()
{
    const char *v = env_or_null("XYL_REMOTE_DELAY_MS");
    if (!v)
        return;
    long ms = std::strtol(v, nullptr, 10);
    if (ms <= 0)
        return;
    // 1500 ms splits into 1 s and 500000000 ns, as the nanosecond field must stay below one
    // second.
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep writes the time left back into ts, so a sleep broken by a signal resumes with the
    // remainder and not from the start.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Compares the exact text: /d/x and d/x are different here although sim_map_path maps them to the
// same file.
bool sim_should_fail(const std::string &path)
{
    const char *v = env_or_null("XYL_REMOTE_FAIL");
    return v && path == v;
}

// Escaping the backslash too keeps the result reversible: a real tab becomes \t, while a backslash
// followed by t becomes \\t.
std::string sim_escape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Reads left to right and consumes each pair at once, so \\t yields a backslash and a t, not a
// tab. A lone backslash at the end is kept.
std::string sim_unescape(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Call it last, since the end time is taken here and the returned value is meant as the exit
// status. A log that cannot be written turns status 0 into 1, but a failure already present is
// kept.
int sim_end(const sim_call &call, int status)
{
    const char *log = env_or_null("XYL_REMOTE_LOG");
    if (!log)
        return status;
    char head[160];
    std::snprintf(head, sizeof head, "%s\t%ld\t%lld\t%lld\t%d\t%d", call.prog.c_str(),
                  static_cast<long>(getpid()), call.start_ns, now_ns(), status, call.watch);
    std::string line = head;
    for (const std::string &a : call.argv)
        line += "\t" + sim_escape(a);
    line += "\n";
    // With O_APPEND the line goes to the current end of the file, so commands running at the same
    // time do not overwrite each other's lines.
    int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot open log %s: %s\n", call.prog.c_str(), log,
                     std::strerror(errno));
        return status ? status : 1;
    }
    ssize_t w = write(fd, line.data(), line.size());
    close(fd);
    if (w != static_cast<ssize_t>(line.size()))
        return status ? status : 1;
    return status;
}
