// A merged trace for the tests: a job that xylgen writes from a fixed seed
// (one local host), merged by the built xylmerge; with the merge's -p dump
// when asked.
#ifndef XYLU_TESTS_MERGED_JOB_H
#define XYLU_TESTS_MERGED_JOB_H

#include <string>
#include <vector>

#include "test_proc.h"

namespace mjob {

inline std::string xylgen_bin() { return xtest::bin_dir() + "/platform/xylgen/xylgen"; }
inline std::string xylmerge_bin() { return xtest::bin_dir() + "/cmd/xylmerge/xylmerge"; }
inline std::string xyludump_bin() { return xtest::bin_dir() + "/lib/libxylutil/xyludump"; }

struct merged {
    std::string path;  // "" when the job could not be made
    std::string dump;  // xylmerge -p's standard output
};

// The job goes into dir/job, the merged file is dir/<name>.
inline merged make_merged(const std::string &dir, std::vector<std::string> gen_args,
                          const std::string &name = "merged.xyl")
{
    merged m;
    std::string job = dir + "/job-" + name;
    std::vector<std::string> gen = {xylgen_bin(), "-q", "-o", job, "--hosts", "1", "--host-names",
                                    xtest::hostname()};
    gen.insert(gen.end(), gen_args.begin(), gen_args.end());
    xtest::run_result g = xtest::run(gen);
    if (g.status != 0) {
        fprintf(stderr, "xylgen failed (%d): %s\n", g.status, g.err.c_str());
        return m;
    }
    std::string out = dir + "/" + name;
    xtest::run_result r = xtest::run({xylmerge_bin(), "-s", "-p", "-k", job + "/trace.ksyms", "-o",
                                      out, "-f", job + "/trace.list"});
    if (r.status != 0) {
        fprintf(stderr, "xylmerge failed (%d): %s\n", r.status, r.err.c_str());
        return m;
    }
    m.path = out;
    m.dump = r.out;
    return m;
}

}  // namespace mjob

#endif
