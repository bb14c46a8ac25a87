// Test helpers of the output tests: the shared helpers of test_proc.h, the
// programs and checker they run, and generating a job with xylgen.
#ifndef XYLMERGE_TESTS_OUTPUT_PROC_H
#define XYLMERGE_TESTS_OUTPUT_PROC_H

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "test_proc.h"

namespace out_test {

using xtest::bin_dir;
using xtest::capture_stdout;
using xtest::exists;
using xtest::hostname;
using xtest::list_dir;
using xtest::read_file;
using xtest::run;
using xtest::run_opts;
using xtest::run_result;
using xtest::src_dir;
using xtest::temp_dir;
using xtest::write_file;

inline std::string xylmerge_bin() { return bin_dir() + "/cmd/xylmerge/xylmerge"; }
inline std::string xylgen_bin() { return bin_dir() + "/platform/xylgen/xylgen"; }
inline std::string checker() { return src_dir() + "/cmd/xylmerge/tests/output_check.py"; }

// A job written by xylgen into dir (one local host unless args say
// otherwise); its list file path, or "" when xylgen failed.
inline std::string gen_job(const std::string &dir, std::vector<std::string> args)
{
    std::vector<std::string> argv = {xylgen_bin(), "-q", "-o", dir, "--hosts", "1",
                                     "--host-names", hostname()};
    argv.insert(argv.end(), args.begin(), args.end());
    run_result r = run(argv);
    if (r.status != 0)
        fprintf(stderr, "xylgen failed (%d): %s\n", r.status, r.err.c_str());
    return r.status == 0 ? dir + "/trace.list" : "";
}

// The regular files of a folder with their sizes.
inline std::map<std::string, long long> file_sizes(const std::string &dir)
{
    std::map<std::string, long long> m;
    for (const std::string &n : list_dir(dir)) {
        struct stat st;
        if (stat((dir + "/" + n).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            m[n] = (long long)st.st_size;
    }
    return m;
}

// A number in xylgen's manifest: the first "key": value after the "total"
// object starts.
inline long long manifest_total(const std::string &manifest, const std::string &key)
{
    size_t t = manifest.find("\"total\":");
    if (t == std::string::npos)
        return -1;
    size_t k = manifest.find("\"" + key + "\":", t);
    if (k == std::string::npos)
        return -1;
    return atoll(manifest.c_str() + k + key.size() + 3);
}

}  // namespace out_test

#endif
