// xyl_rsh: stand-in remote shell for tests on one machine.
//
//   xyl_rsh host -n /bin/rm -f path
//
// Like rsh, it joins the words after "-n" with blanks and reads the result
// as the remote command interpreter would; the only command it runs is the
// removal of one file on the simulated host (remote_sim.h), which must read
// as exactly "/bin/rm", "-f" and one path word. A missing file is no error,
// as with rm -f. Every call is logged; status 0 on success, 1 on failure.
#include "remote_sim.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int fail_call(const sim_call &call, const std::string &message)
{
    std::fprintf(stderr, "xyl_rsh: %s\n", message.c_str());
    return sim_end(call, 1);
}

}  // namespace

int main(int argc, char **argv)
{
    sim_call call = sim_begin("rsh", argc, argv);
    sim_delay();
    if (argc < 4 || std::strcmp(argv[2], "-n") != 0)
        return fail_call(call, "usage: xyl_rsh host -n command...");
    std::string host = argv[1];
    std::string command;
    for (int i = 3; i < argc; ++i) {
        if (i > 3)
            command += ' ';
        command += argv[i];
    }
    std::vector<std::string> words;
    std::string error;
    if (!shell_split(command, words, error))
        return fail_call(call, host + ": remote command: " + error);
    if (words.size() != 3 || words[0] != "/bin/rm" || words[1] != "-f")
        return fail_call(call, host + ": remote command is not \"/bin/rm -f path\": " + command);
    const std::string &path = words[2];
    if (path.empty() || path[0] == '-')
        return fail_call(call, host + ": rm would read " + path + " as an option");
    std::string local;
    if (!sim_map_path(host, path, local, error))
        return fail_call(call, error);
    if (sim_should_fail(path))
        return fail_call(call, host + ":" + path + ": failing on request");
    if (unlink(local.c_str()) != 0 && errno != ENOENT)
        return fail_call(call, host + ":" + path + ": " + std::strerror(errno));
    return sim_end(call, 0);
}
