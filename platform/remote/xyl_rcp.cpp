// xyl_rcp: stand-in remote copy command for tests on one machine.
//
//   xyl_rcp host:path local-path
//
// Copies the file that stands for path on the simulated host (remote_sim.h)
// to local-path, or into it when it is a folder. The text after the colon is
// read as the remote command interpreter reads it, so it must be one word.
// Every call is logged; status 0 on success, 1 on any failure.
#include "remote_sim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int fail_call(const sim_call &call, const std::string &message)
{
    std::fprintf(stderr, "xyl_rcp: %s\n", message.c_str());
    return sim_end(call, 1);
}

bool copy_file(const std::string &from, const std::string &to, std::string &error)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = from + ": " + std::strerror(errno);
        return false;
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        error = to + ": " + std::strerror(errno);
        close(in);
        return false;
    }
    char buf[65536];
    bool ok = true;
    while (ok) {
        ssize_t r = read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            error = from + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        if (r == 0)
            break;
        for (ssize_t done = 0; done < r;) {
            ssize_t w = write(out, buf + done, static_cast<size_t>(r - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                error = to + ": " + std::strerror(errno);
                ok = false;
                break;
            }
            done += w;
        }
    }
    close(in);
    if (close(out) != 0 && ok) {
        error = to + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    sim_call call = sim_begin("rcp", argc, argv);
    sim_delay();
    if (argc != 3)
        return fail_call(call, "usage: xyl_rcp host:path local-path");
    std::string source = argv[1];
    std::string target = argv[2];
    size_t colon = source.find(':');
    if (colon == std::string::npos || colon == 0)
        return fail_call(call, "source is not host:path: " + source);
    size_t tcolon = target.find(':');
    if (target.empty() || target[0] == '-' ||
        (tcolon != std::string::npos && target.find('/') > tcolon))
        return fail_call(call, "target is not a local path: " + target);

    std::string host = source.substr(0, colon);
    std::vector<std::string> words;
    std::string error;
    if (!shell_split(source.substr(colon + 1), words, error))
        return fail_call(call, host + ": remote path: " + error);
    if (words.size() != 1)
        return fail_call(call, host + ": remote path is " + std::to_string(words.size()) +
                                   " words, not one");
    const std::string &path = words[0];
    std::string local;
    if (!sim_map_path(host, path, local, error))
        return fail_call(call, error);
    if (sim_should_fail(path))
        return fail_call(call, host + ":" + path + ": failing on request");

    struct stat st{};
    if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        size_t slash = path.rfind('/');
        target += "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
    }
    if (!copy_file(local, target, error))
        return fail_call(call, error);
    return sim_end(call, 0);
}
