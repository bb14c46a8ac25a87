// Test fixtures of libxylutil (and of the libraries above it): merged trace
// files as a user makes them, from xylgen jobs merged by the built xylmerge,
// and small hand-made merged files, written with the trace-file writer, for
// the cases a merge never writes (broken or unusual files).
//
// Link the CMake target xylu_fixture. The programs are found in the build
// tree named by XYL_BINARY_DIR (set for every test by xyl_add_gtest).
#ifndef XYLU_TESTS_FIXTURE_H
#define XYLU_TESTS_FIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "test_proc.h"

namespace xylu_fixture {

// The source and build trees ("." when the environment does not say).
std::string source_dir();
std::string binary_dir();
std::string xylgen_path();
std::string xylmerge_path();
std::string hostname();

// A private folder (mkdtemp), removed with its content at the end; files
// whole; processes with their status and output (the merge command's test
// helpers).
using xtest::exists;
using xtest::read_file;
using xtest::run;
using xtest::run_opts;
using xtest::run_result;
using xtest::temp_dir;
using xtest::write_file;

// ---- Merged xylgen jobs ---------------------------------------------------

struct merged_trace {
    bool ok = false;
    std::string error;      // why it failed
    std::string path;       // the merged file
    std::string job_dir;    // the job as xylgen wrote it (kept whole)
    std::string manifest;   // the job's manifest (JSON text)
    std::string dump;       // xylmerge -p output, when asked for
};

struct merge_options {
    bool dump = false;                    // run xylmerge with -p
    std::vector<std::string> merge_args;  // more xylmerge options
    std::string name = "merged.xyl";      // the merged file's name in dir
};

// Writes a job with xylgen into dir/job (one host, named as this machine,
// so that the merge takes every file as local; gen_args come after and may
// say otherwise), copies the job to a folder of its own (the merge removes
// the files it merged) and merges the copy into dir/<name>.
merged_trace merge_job(const std::string &dir, const std::vector<std::string> &gen_args,
                       const merge_options &opt = {});
// Merges the job in job_dir again (from a fresh copy) into out.
bool merge_again(const std::string &job_dir, const std::string &out, std::string *error,
                 const merge_options &opt = {});

// A number of the manifest: "key" in its "total" object, or -1.
long long manifest_total(const std::string &manifest, const std::string &key);

// ---- Hand-made merged files ---------------------------------------------------

// A data slot of a hand-made probe: its name and kind: 2 char .. 12 float64
// and 14 string (the built-in type of that kind); 13 an array of uint8
// (type "hand_bytes"); 15 a struct (type "hand_pair": int32 "a" and string
// "note"); 16 a type (type "hand_type", derived from "xyl_type").
struct hand_slot {
    std::string name;
    int kind;
};

struct hand_probe {
    std::string name;
    std::string attrs;               // the attribute string ("name N;slots ...")
    std::vector<hand_slot> slots;
};

// One value per slot: integer kinds and char take i, float kinds d,
// strings s; an array the bytes of s; a struct a = i and note = s; a type
// slot refers to the type named s ("" leaves the slot 0).
//
// record (not 0, for a slot of kind 13 to 16) makes the slot refer to a
// record of that kind in place of one of its own, as a damaged reference
// does: 13 an array of the bytes of s, 14 the string s, 15 a hand_pair of i
// and s, 16 a record laid out as a type record but no type of the file (its
// tag word names the meta type "xyl_struct_type": a copy of a type record
// in the data pass reads so).
struct hand_value {
    hand_value() = default;
    hand_value(int v) : i(v) {}
    hand_value(int64_t v) : i(v) {}
    hand_value(double v) : d(v) {}
    hand_value(const char *v) : s(v) {}
    int64_t i = 0;
    double d = 0.0;
    std::string s;
    int record = 0;
};

// A value whose slot refers to a record of the given kind (see above).
hand_value record_of(int kind, hand_value v = {});

struct hand_event {
    int probe = 0;           // index into hand_trace::probes
    int32_t vid = 1;
    int64_t time_ns = 0;     // schedule time_base + event time_delta
    bool kernel = false;     // a kernel schedule (tid of type xyl_kthread_id, cpuid)
    int32_t tid = 1;
    int32_t lwpid = 1;
    int32_t pid = 100;
    int32_t cpu = 0;
    std::vector<hand_value> values;
};

struct hand_trace {
    bool merge_info = true;                        // write the merge information
    std::string merge_info_type = "xyl_merge_info";  // its type name
    // Totals; -1: from the content (probes, the largest vid, events).
    int64_t total_probes = -1, total_threads = -1, total_events = -1;
    std::vector<hand_probe> probes;
    std::vector<hand_event> events;
    bool scalar_record = false;   // a top-level int32 record after the events
    // The names of the schedule types' time base and of the probe types'
    // time delta (another name: a file that lacks the slot).
    std::string time_base_name = "time_base";
    std::string time_delta_name = "time_delta";
};

// Writes t as a merged XYL file at path; false with a message in error when
// it cannot be written.
bool write_hand_trace(const std::string &path, const hand_trace &t, std::string *error = nullptr);

// A few ready cases.
hand_probe probe_of(const std::string &name, std::vector<hand_slot> slots = {});
hand_event event_of(int probe, int32_t vid, int64_t time_ns, std::vector<hand_value> values = {});

}  // namespace xylu_fixture

#endif
