// The node-debugger stand-in ("vardo.exe"): takes the options a plug-in's
// node-debugger vector gives it, connects to the host's port (-rp) and
// reports in with one line: its rank and its options (the port shown as
// PORT), then ends. Rank: LSF_PM_COMM_RANK, else KJM_RANK, else "?".
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Checks the command line, builds a one-line report from it and sends that line over a Unix stream
// socket to the path given with -rp. Bad options or a missing port end it with 2 before a socket
// is opened. A path that is too long, or a failed connect or write, ends it with 1, and 0 means
// the whole line was written.
int main(int argc, char **argv)
{
    std::string port, report;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool takes_value = a == "-rp" || a == "-hn" || a == "-hp" || a == "-c" || a == "-p";
        bool flag = a == "-lsf" || a == "-kjm" || a == "-debug" || a == "-nothreads" || a == "-threads";
        if (!takes_value && !flag) {
            fprintf(stderr, "vardo.exe: unknown option %s\n", argv[i]);
            return 2;
        }
        if (takes_value) {
            if (i + 1 >= argc) {
                fprintf(stderr, "vardo.exe: %s needs a value\n", argv[i]);
                return 2;
            }
            // Steps past the value so that the loop does not read it as an option: "-p 5 -debug"
            // adds " -p 5 -debug" to the report.
            std::string v = argv[++i];
            if (a == "-rp")
                port = v;
            // A fixed word keeps the report the same whatever the socket path is.
            report += " " + a + " " + (a == "-rp" ? std::string("PORT") : v);
        } else {
            report += " " + a;
        }
    }
    if (port.empty()) {
        fprintf(stderr, "vardo.exe: no port (-rp) given\n");
        return 2;
    }
    const char *rank = getenv("LSF_PM_COMM_RANK");
    if (!rank)
        rank = getenv("KJM_RANK");
    std::string line = std::string("rank ") + (rank ? rank : "?") + ":" + report + "\n";

    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // An equal size is refused too, since the copy below includes the ending null.
    if (port.size() >= sizeof addr.sun_path) {
        fprintf(stderr, "vardo.exe: port name too long\n");
        return 1;
    }
    memcpy(addr.sun_path, port.c_str(), port.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        fprintf(stderr, "vardo.exe: cannot connect to %s: %s\n", port.c_str(), strerror(errno));
        return 1;
    }
    size_t done = 0;
    // A write may take only part of the line, so done marks where the next one goes on.
    while (done < line.size()) {
        ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fprintf(stderr, "vardo.exe: cannot report in: %s\n", strerror(errno));
            return 1;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    return 0;
}
