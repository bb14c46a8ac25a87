// Fuzz target: the configuration reader's handling of the arrays a script
// defines.
//
// Input: lines "<array> <element> <value>", where array is one character
// (i interval, m match_interval, s symtab, anything else an array of no
// meaning). The target writes a script that sets each element to the value
// as a literal string (quoted by Tcl itself, so that no input runs as a
// command), and ends it with an unclosed brace when the first byte is '!'.
// The reader runs the script in its child process, which splits the values
// as lists as it does for a user's file; the callback checks what the
// parent delivers from the child's reply.
#include <tcl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_quiet.h"
#include "xylu_config.h"

static void s_check(const char *name, const char *sp, const char *ep, const char *sf, const char *ef,
                    int32_t match_thread)
{
    if (!name || !sp || !ep || !sf || !ef || (match_thread != 0 && match_thread != 1))
        __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string path;
    if (path.empty()) {
        const char *dir = getenv("TMPDIR");
        path = std::string(dir && *dir ? dir : "/tmp") + "/fuzz_config.XXXXXX";
        int fd = mkstemp(path.data());
        if (fd < 0)
            return 0;
        close(fd);
        Tcl_FindExecutable(nullptr);
    }
    std::string in(reinterpret_cast<const char *>(data), size);
    std::string script;
    size_t pos = 0;
    while (pos < in.size()) {
        size_t nl = in.find('\n', pos);
        std::string line = in.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? in.size() : nl + 1;
        if (line.size() < 2 || line.find('\0') != std::string::npos)
            continue;
        const char *array = line[0] == 'i' ? "interval" : line[0] == 'm' ? "match_interval"
                            : line[0] == 's' ? "symtab" : "other";
        size_t sp = line.find(' ', 2);
        std::string element = line.substr(2, sp == std::string::npos ? std::string::npos : sp - 2);
        std::string value = sp == std::string::npos ? "" : line.substr(sp + 1);
        std::string var = std::string(array) + "(" + element + ")";
        const char *words[] = {"set", var.c_str(), value.c_str()};
        char *cmd = Tcl_Merge(3, words);
        script += cmd;
        script += "\n";
        Tcl_Free(cmd);
    }
    if (size > 0 && data[0] == '!')
        script += "set unclosed {\n";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(script.data(), 1, script.size(), f);
    fclose(f);
    {
        quiet_stderr q;
        xylu_read_config_file(path.c_str(), s_check, nullptr);
    }
    return 0;
}
