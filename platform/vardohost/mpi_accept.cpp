// The MPI accept stand-in: MPI_Comm_accept records its arguments and
// succeeds or fails as the settings say. After vh_mpi_listen the port is a
// socket in a private folder, and the accept waits (with a timeout) for the
// node debuggers that really start to connect and report in, one line each.
#include "vardohost.h"

#include "vardo_host.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

int g_listen_fd = -1;
std::string g_dir, g_path;

void remove_port()
{
    if (g_listen_fd >= 0)
        close(g_listen_fd);
    if (!g_path.empty())
        unlink(g_path.c_str());
    if (!g_dir.empty())
        rmdir(g_dir.c_str());
}

long now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// Reads one report line from a connected node debugger, up to the deadline.
std::string read_report(int fd, long deadline)
{
    std::string line;
    char c;
    while (line.size() < 4096) {
        long left = deadline - now_ms();
        if (left <= 0)
            break;
        pollfd p = {fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    return line;
}

} // namespace

extern "C" int vh_mpi_listen(void)
{
    if (g_listen_fd >= 0)
        return 0;
    const char *tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vardoport.XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return -1;
    g_dir = buf.data();
    g_path = g_dir + "/port";
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (g_path.size() >= sizeof addr.sun_path || g_path.size() >= MPI_MAX_PORT_NAME) {
        rmdir(g_dir.c_str());
        g_dir.clear();
        return -1;
    }
    memcpy(addr.sun_path, g_path.c_str(), g_path.size() + 1);
    g_listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (g_listen_fd < 0 || bind(g_listen_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        listen(g_listen_fd, 128) != 0) {
        remove_port();
        g_listen_fd = -1;
        g_path.clear();
        g_dir.clear();
        return -1;
    }
    atexit(remove_port);
    vh_set("mpi.port", g_path.c_str());
    return 0;
}

// Settings: "mpi.accept_rc" the code to give (default MPI_SUCCESS);
// "mpi.expect" how many node debuggers must report in when listening
// (default the host's partition size); "mpi.timeout" seconds to wait for
// them (default 10); "mpi.newcomm" the communicator handed back.
extern "C" int MPI_Comm_accept(const char *port, MPI_Info info, int root, MPI_Comm comm,
                               MPI_Comm *newcomm)
{
    vh_record("MPI_Comm_accept(%s, %d, %d, %d)", vh_quote(port).c_str(), info, root, comm);
    int rc = static_cast<int>(vh_get_long("mpi.accept_rc", MPI_SUCCESS));
    if (rc == MPI_SUCCESS && g_listen_fd >= 0 && port && g_path == port) {
        long expect = vh_get_long("mpi.expect", vh_get_long("partition_size", 1));
        long deadline = now_ms() + 1000L * vh_get_long("mpi.timeout", 10);
        std::vector<std::string> reports;
        while (static_cast<long>(reports.size()) < expect) {
            long left = deadline - now_ms();
            if (left <= 0)
                break;
            pollfd p = {g_listen_fd, POLLIN, 0};
            int r = poll(&p, 1, static_cast<int>(left));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            int fd = accept4(g_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            reports.push_back(read_report(fd, deadline));
            close(fd);
        }
        // Node debuggers report in any order: the record lists them sorted.
        std::sort(reports.begin(), reports.end());
        for (const auto &r : reports)
            vh_record("node debugger reported: %s", r.c_str());
        if (static_cast<long>(reports.size()) < expect) {
            vh_record("MPI_Comm_accept: %zu of %ld node debuggers reported in", reports.size(),
                      expect);
            rc = MPI_ERR_PORT;
        }
    }
    if (newcomm)
        *newcomm = rc == MPI_SUCCESS ? static_cast<MPI_Comm>(vh_get_long("mpi.newcomm", 77)) : 0;
    vh_record("MPI_Comm_accept = %d", rc);
    return rc;
}
