// sample_trace: writes XYL files with the project's writer for the reader's
// tests, fuzz seeds and benchmark.
//
// The file carries, besides the built-in tags:
//   sample_pid       derived of xyl_int32
//   sample_i32_array array of xyl_int32
//   sample_inner     struct {a int32, s string}
//   sample_all       struct {c char, i8 int8, u8 uint8, i16 int16, u16 uint16,
//                    i32 int32, u32 uint32, op xyl_opaque, i64 int64,
//                    u64 uint64, f32 float32, f64 float64, str string,
//                    arr sample_i32_array, inner sample_inner, none sample_inner}
//   xyl_user_schedule struct {tid int32, lwpid int32, pid sample_pid, time_base int64}
//   probe_a          probe {time_delta uint32, arg0 int32, arg1 int64, label string}
// One sample_all record (with its string, array and inner struct) in the tag
// pass, one in the data pass, then the events: event i has time_delta i,
// arg0 i, arg1 -1000 i and, when labels are on, label "ev<i>"; a new
// schedule record (tid 100 + i / sched_every, time_base 1000000 i) follows
// every sched_every-th event, the others refer back to the last one.
#ifndef XYL_SAMPLE_TRACE_H
#define XYL_SAMPLE_TRACE_H

#include <cstdint>

struct tag;

struct sample_shape {
    uint64_t events = 5;
    unsigned sched_every = 2;
    bool labels = true;
};

// Values the sample_all records hold.
struct sample_values {
    char c = 'x';
    int8_t i8 = -5;
    uint8_t u8 = 250;
    int16_t i16 = -30000;
    uint16_t u16 = 65000;
    int32_t i32 = -2000000000;
    uint32_t u32 = 4000000000u;
    uint32_t op = 0xdeadbeefu;
    int64_t i64 = -1234567890123456789ll;
    uint64_t u64 = 18000000000000000000ull;
    float f32 = 1.5f;
    double f64 = -2.25e100;
    const char *str = "hello, reader";
    int32_t arr[3] = {7, -8, 9};
    int32_t inner_a = 42;
    const char *inner_s = "inner";
};

// Tags of the sample, set by write_sample_trace (process-wide writer state).
struct sample_tags {
    tag *pid, *i32_array, *inner, *all, *sched, *probe;
};

// Writes the file; false when it cannot be created. Boots the writer's
// process-wide tag directory, so it can be called once per process.
bool write_sample_trace(const char *path, const sample_shape &shape, sample_tags *tags = nullptr);

#endif
