// cups_fixture.cpp: the private CUPS scheduler of the print tests.
#include "cups_fixture.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// Brings up a temporary cupsd in its own folder, with a printer whose backend script saves each
// job as a file, and takes it down again. cups_start() writes the configuration, spawns the
// daemon, waits for its socket and only then runs lpadmin through run_program(). Failures end up
// in skip_reason. cups_wait_job() polls the folder the backend writes to. cups_stop() is needed
// even when skip_reason is set, since a late failure leaves the folder, and perhaps the running
// child, behind.
extern char **environ;

namespace {

const char cupsd[] = "/usr/sbin/cupsd";
const char lpadmin[] = "/usr/sbin/lpadmin";
const char cups_exec[] = "/usr/lib/cups/daemon/cups-exec";

void write_file(const std::string &path, const std::string &text, mode_t mode)
{
    // The stream is a temporary that is closed at the end of this statement, so the text is on
    // file before the mode changes and before another process reads it.
    std::ofstream(path, std::ios::binary) << text;
    // Set explicitly because the process's umask does not affect chmod.
    chmod(path.c_str(), mode);
}

// A file that cannot be opened reads as an empty string, so callers can add a log to a message
// without checking for it first.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

// Gathers standard output and standard error through one pipe. argv[0] must be a path, as
// posix_spawn does not search PATH. The result is -1 when the pipe or the spawn fails, and 128
// plus the signal number when a signal ended the program, for example 137 for signal 9.
int run_program(const char *const *argv, std::string *out)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its own write end, or the read loop below would never see the end of
    // the output.
    close(fds[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    // Reading to the end comes before waitpid, because a child that fills the pipe would block and
    // never exit.
    while (rc == 0 && (n = read(fds[0], buf, sizeof buf)) > 0)
        text.append(buf, (size_t)n);
    close(fds[0]);
    if (out)
        *out = text;
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

CupsScheduler cups_start()
{
    CupsScheduler s;
    if (!exists(cupsd) || !exists(lpadmin) || !exists(cups_exec) || !exists("/usr/bin/lp")) {
        s.skip_reason = "CUPS (cupsd, lpadmin, lp, cups-exec) is not installed";
        return s;
    }
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/xylcupsXXXXXX";
    if (!mkdtemp(templ)) {
        s.skip_reason = "cannot make a folder under /tmp";
        return s;
    }
    s.dir = templ;
    s.socket = s.dir + "/sock";
    // Never unset: every lp of this process goes to this scheduler.
    setenv("CUPS_SERVER", s.socket.c_str(), 1);
    const std::string &d = s.dir;
    // Parents stand before their children, since mkdir makes one level at a time.
    for (const char *sub : {"/spool", "/cache", "/state", "/log", "/out", "/serverbin",
                            "/serverbin/daemon", "/serverbin/backend"})
        mkdir((d + sub).c_str(), 0755);
    if (symlink(cups_exec, (d + "/serverbin/daemon/cups-exec").c_str()) != 0) {
        s.skip_reason = "cannot link cups-exec";
        return s;
    }
    // CUPS passes the job number as the first argument and, when there is one, the file to print
    // as the sixth; otherwise the job arrives on standard input. The script writes under a
    // temporary name and renames it at the end, so cups_wait_job() never finds a half-written job.
    write_file(d + "/serverbin/backend/capture",
               "#!/bin/sh\n"
               "# Without arguments: the device line. Else: job N to <dir>/job-N.\n"
               "if [ $# -eq 0 ]; then echo 'file capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
               "dir=\"${DEVICE_URI#capture:}\"\n"
               "tmp=\"$dir/.job-$1.tmp\"\n"
               "if [ $# -ge 6 ]; then cat \"$6\" > \"$tmp\" || exit 1; else cat > \"$tmp\" || exit 1; fi\n"
               "mv \"$tmp\" \"$dir/job-$1\"\n",
               0700);
    write_file(d + "/cupsd.conf",
               "Listen " + s.socket +
                   "\nWebInterface No\nBrowsing No\nDefaultAuthType None\nLogLevel warn\n"
                   "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                   "<Policy default>\n<Limit All>\nOrder allow,deny\nAllow all\n</Limit>\n"
                   "</Policy>\n",
               0644);
    std::string files;
    // Only a scheduler started as root can switch to another user, so the User and Group lines are
    // left out otherwise.
    bool root = geteuid() == 0;
    if (root)
        files += "User lp\nGroup lp\n";
    files += "ServerRoot " + d + "\nRequestRoot " + d + "/spool\nCacheDir " + d +
             "/cache\nStateDir " + d + "/state\nTempDir " + d + "/spool\nServerBin " + d +
             "/serverbin\nDataDir /usr/share/cups\nAccessLog " + d + "/log/access_log\nErrorLog " +
             d + "/log/error_log\nPageLog " + d + "/log/page_log\n";
    write_file(d + "/cups-files.conf", files, 0644);
    if (root) {
        // The scheduler's own folders are in group lp, which it runs as.
        if (group *g = getgrnam("lp")) {
            for (const char *sub : {"", "/spool", "/cache", "/state", "/log", "/out"}) {
                // mkdtemp made the top folder for its owner alone, so the group must be given
                // access to it too. The mode is widened only after the group has changed.
                if (chown((d + sub).c_str(), 0, g->gr_gid) == 0)
                    chmod((d + sub).c_str(), 0775);
            }
        }
    }
    std::string conf = d + "/cupsd.conf", fconf = d + "/cups-files.conf";
    // "-f" keeps cupsd in the foreground, so the spawned pid remains that of the daemon and can be
    // waited for and signalled.
    const char *argv[] = {cupsd, "-f", "-c", conf.c_str(), "-s", fconf.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawn(&s.pid, cupsd, &fa, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawn returns the error number itself, which is why rc and not errno goes to strerror.
    if (rc != 0) {
        s.pid = -1;
        s.skip_reason = std::string("cannot start cupsd: ") + std::strerror(rc);
        return s;
    }
    // The socket appearing is the sign that cupsd can take requests; 100 rounds of 100 ms make the
    // 10 seconds of the message below.
    for (int i = 0; i < 100 && !exists(s.socket); i++) {
        int status;
        if (waitpid(s.pid, &status, WNOHANG) == s.pid) {
            // The child has been reaped here, so its pid may be reused; -1 keeps cups_stop() from
            // signalling it.
            s.pid = -1;
            s.skip_reason = "cupsd ended at start: " + read_file(d + "/log/error_log");
            return s;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!exists(s.socket)) {
        s.skip_reason = "cupsd made no socket in 10 s";
        return s;
    }
    std::string uri = "capture:" + d + "/out", out;
    // "-E" has to follow "-p": there it enables the printer and lets it accept jobs, while ahead
    // of it lpadmin takes it as a request for encryption.
    const char *add[] = {lpadmin, "-p", "cap", "-E", "-v", uri.c_str(), nullptr};
    const char *dflt[] = {lpadmin, "-d", "cap", nullptr};
    // The second command runs only if the first succeeded, so out holds the output of the one that
    // failed.
    if (run_program(add, &out) != 0 || run_program(dflt, &out) != 0)
        s.skip_reason = "lpadmin failed: " + out;
    return s;
}

void cups_stop(CupsScheduler &s)
{
    if (s.pid > 0) {
        kill(s.pid, SIGTERM);
        int status;
        // The daemon must be gone before its folder is removed, or it could still be writing
        // there.
        waitpid(s.pid, &status, 0);
        s.pid = -1;
    }
    if (!s.dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(s.dir, ec);
    }
}

bool cups_wait_job(const CupsScheduler &s, int n, std::string &contents, std::string &reason,
                   int timeout_ms)
{
    std::string path = s.dir + "/out/job-" + std::to_string(n);
    // The file is looked for at least once, even with a timeout of 0. The default of 10000 gives
    // 101 looks.
    for (int waited = 0; waited <= timeout_ms; waited += 100) {
        if (exists(path)) {
            contents = read_file(path);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string log = read_file(s.dir + "/log/error_log");
    // In all other cases reason keeps whatever the caller had in it.
    if (exists("/sys/kernel/security/apparmor") || exists("/sys/fs/selinux"))
        if (log.find("capture") != std::string::npos || log.find("denied") != std::string::npos)
            reason = "a mandatory access control profile keeps cupsd from running the capture "
                     "backend: " + log;
    return false;
}
