// Loading a cached xylgen job with the merge command's stages, for the job
// benchmarks.
#include "bench_util.h"

#include "clock.h"
#include "main.h"
#include "scan.h"
#include "table.h"

namespace bench {

// read_job_list parses a job's trace.list into a tracelist and totals the sizes of the files it
// names. load_job takes such a list and puts synthetic probes and the optional clock file in place
// before the trace files are loaded.
bool read_job_list(const std::string &dir, tracelist &list, int64_t &input_bytes)
{
    std::string list_path = dir + "/trace.list";
    std::ifstream in(list_path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string data = ss.str();
    std::string err;
    if (parse_tracefile_list(data.data(), data.size(), list_path.c_str(), list, err) != 0) {
        fprintf(stderr, "%s", err.c_str());
        return false;
    }
    input_bytes = 0;
    for (const std::string &e : list.entries) {
        struct stat st;
        // The path follows the first colon; without one, npos + 1 wraps to 0 and the whole entry
        // is used. A file that stat fails on adds nothing.
        if (stat(e.substr(e.find(':') + 1).c_str(), &st) == 0)
            input_bytes += st.st_size;
    }
    return true;
}

void load_job(const tracelist &list)
{
    add_synthetic_probes();
    if (!list.clockfile.empty())
        clock_open_file(list.clockfile.c_str());
    std::vector<std::string> paths;
    for (const std::string &e : list.entries)
        paths.push_back(e.substr(e.find(':') + 1));
    load_tracefile_list((int)list.entries.size(), list.entries, paths);
}

}  // namespace bench
