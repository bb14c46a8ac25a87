// xylgen: writes the per-process trace files of a simulated parallel job,
// with its trace list file, clock file, kernel symbol file and manifest.
#include <cstdio>
#include <string>

#include "gen.h"

int main(int argc, char **argv)
{
    gen_options opt;
    std::string err;
    if (!gen_parse_options(argc, argv, opt, err)) {
        if (err.empty()) {
            std::fputs(gen_usage(), stdout);
            return 0;
        }
        std::fprintf(stderr, "xylgen: %s\n(xylgen --help lists the options)\n", err.c_str());
        return 1;
    }
    gen_job job;
    if (!gen_plan_job(opt, job, err)) {
        std::fprintf(stderr, "xylgen: %s\n", err.c_str());
        return 1;
    }
    return gen_run_job(job);
}
