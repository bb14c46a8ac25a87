// bench_writer: throughput of the trace-file writer. Writes a merged-style
// file of event records (32 bytes, packed tag word with a schedule offset,
// a schedule record whenever the offset would leave its 16-bit range) and
// prints the write rate, the record rate and the positioned writes per block.
//
//   bench_writer [--records N] [--file PATH]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tag.h"
#include "xylw.h"

namespace {

// Times how fast event records pass through the xylw writer. main registers a schedule tag and an
// event tag, writes the tags and directory, then loops: each event is allocated, tied by a
// relative offset to the latest schedule record, filled and committed. The write counter and block
// number are sampled after the tag pass, so that the writes-per-block figure leaves it out, while
// the elapsed time covers everything from creating the writer to closing it.
struct options {
    long records = 4000000;
    std::string file;
};

bool parse(int argc, char **argv, options *o)
{
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--records") && i + 1 < argc)
            o->records = atol(argv[++i]);
        else if (!strcmp(argv[i], "--file") && i + 1 < argc)
            o->file = argv[++i];
        else
            return false;
    }
    // atol yields 0 for text that is not a number, so such a count is refused along with zero and
    // negative ones.
    return o->records > 0;
}

}  // namespace

int main(int argc, char **argv)
{
    options o;
    if (!parse(argc, argv, &o)) {
        fprintf(stderr, "usage: bench_writer [--records N] [--file PATH]\n");
        return 2;
    }
    bool temp = o.file.empty();
    int fd;
    if (temp) {
        char path[] = "/tmp/bench_writer_XXXXXX";
        fd = mkstemp(path);
        // mkstemp has rewritten path in place; the copy outlives this scope for the unlink at the
        // end.
        o.file = path;
    } else {
        fd = open(o.file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    }
    if (fd < 0) {
        perror(o.file.c_str());
        return 1;
    }

    tag_boot();
    tag_t *sched = init_struct_tag(tag_alloc(), "bench_sched");
    tag_add_slot(sched, &g_int64_tag, "time_base");
    tag_add_slot(sched, &g_int32_tag, "vid");
    tagdir_put(sched);
    tag_realize(sched);
    tag_t *ev = init_probe_tag(tag_alloc(), "bench_event", "bench_event: 32-byte event");
    tag_add_slot(ev, &g_uint32_tag, "time_delta");
    tag_add_slot(ev, &g_uint64_tag, "arg0");
    tag_add_slot(ev, &g_uint32_tag, "arg1");
    tag_add_slot(ev, &g_uint32_tag, "arg2");
    tag_add_slot(ev, &g_uint64_tag, "arg3");
    tagdir_put(ev);
    tag_realize(ev);
    // Slot offsets are looked up once, before the clock starts, so the loop does no searches by
    // name.
    const uint32_t o_delta = tag_get_slot(ev, "time_delta")->slot_off;
    const uint32_t o_a0 = tag_get_slot(ev, "arg0")->slot_off;
    const uint32_t o_a1 = tag_get_slot(ev, "arg1")->slot_off;
    const uint32_t o_a2 = tag_get_slot(ev, "arg2")->slot_off;
    const uint32_t o_a3 = tag_get_slot(ev, "arg3")->slot_off;
    const uint32_t o_base = tag_get_slot(sched, "time_base")->slot_off;
    const uint32_t o_vid = tag_get_slot(sched, "vid")->slot_off;

    auto t0 = std::chrono::steady_clock::now();
    uint64_t writes0 = xylw_blocks_written();
    // The size passed here grows by 4 for each directory entry, so both tags must be in tagdir by
    // now.
    xylw_t *w = xylw_create(fd, 512 + 4 * tagdir->count, tag_word(&g_file_header_tag),
                            tag_word(&g_block_header_tag));
    tag_put_tags(w);
    tag_put_dir(w);
    uint32_t first_data_block = w->cur_block + 1;
    uint64_t writes_tag_pass = xylw_blocks_written() - writes0;

    bool have_sched = false;
    uint32_t sched_off = 0;
    int64_t sched_time = 0;
    int64_t now = 1000000000;
    for (long i = 0; i < o.records; ++i) {
        now += 1000 + (i & 255);
        xylw_rec_t r;
        xylw_alloc(w, ev->tag_size, &r);
        int64_t off = int64_t(sched_off) - int64_t(r.r_off);
        uint32_t delta = 0;
        // An event can share the last schedule record only if the signed distance fits 16 bits and
        // the elapsed time fits 32. With the schedule at 4096, an event at 36832 gives -32736 and
        // shares it; one at 36864 gives -32768 and starts a new one.
        if (have_sched && off >= -32767 && off <= 32766 && now - sched_time < (int64_t(1) << 32)) {
            delta = uint32_t(now - sched_time);
        } else {
            xylw_rec_t s;
            // The event is already allocated, so this record is reserved after it and off is
            // computed again. delta stays 0 because the new base is the event's own time.
            xylw_alloc(w, sched->tag_size, &s);
            xyl_set_ref32(&s, 0, tag_word(sched));
            xyl_set_int64(&s, o_base, now);
            xyl_set_int32(&s, o_vid, 1);
            have_sched = true;
            sched_off = s.r_off;
            sched_time = now;
            off = int64_t(s.r_off) - int64_t(r.r_off);
        }
        // The high half holds the tag id with its low bit set, the low half the offset with its
        // bottom two bits replaced by 01: -64 becomes 0xffc1.
        xyl_set_ref32(&r, 0, (uint32_t(ev->tag_id | 1) << 16) | (uint32_t(off) & 0xfffc) | 1);
        xyl_set_uint32(&r, o_delta, delta);
        xyl_set_uint64(&r, o_a0, uint64_t(i));
        xyl_set_uint32(&r, o_a1, uint32_t(i * 7));
        xyl_set_uint32(&r, o_a2, 42);
        xyl_set_uint64(&r, o_a3, uint64_t(now));
        // One commit covers the event and any schedule record allocated with it, once both are
        // filled.
        xylw_commit(w);
    }
    xylw_close(w);
    auto t1 = std::chrono::steady_clock::now();
    // Both ends count: with a first data block of 4 and a last of 9, this is 6. w is still read
    // here, so xylw_free has to wait.
    uint32_t blocks = w->cur_block + 1 - first_data_block;
    uint64_t data_writes = xylw_blocks_written() - writes0 - writes_tag_pass;
    uint64_t bytes = uint64_t(w->cur_block + 1) * XYL_BLOCK_SIZE;
    xylw_free(w);
    close(fd);
    if (temp)
        unlink(o.file.c_str());

    double secs = std::chrono::duration<double>(t1 - t0).count();
    if (secs <= 0)
        secs = 1e-9;
    printf("writer_mb_per_s: %.1f MB/s\n", double(bytes) / 1e6 / secs);
    printf("writer_records_per_s: %.0f records/s\n", double(o.records) / secs);
    // Guards the division when the data never went past the block current after the tag pass.
    printf("writer_pwrites_per_block: %.2f\n", blocks ? double(data_writes) / blocks : 0.0);
    return 0;
}
