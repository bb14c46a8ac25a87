// Test fixtures: merged xylgen jobs and hand-made merged files.
#include "fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>

#include "tag.h"
#include "xylw.h"

namespace xylu_fixture {

std::string source_dir() { return xtest::src_dir(); }
std::string binary_dir() { return xtest::bin_dir(); }
std::string xylgen_path() { return binary_dir() + "/platform/xylgen/xylgen"; }
std::string xylmerge_path() { return binary_dir() + "/cmd/xylmerge/xylmerge"; }
std::string hostname() { return xtest::hostname(); }

namespace {

// Copies the job folder src to dst, with the list file's paths (absolute,
// into src) turned into paths into dst.
bool copy_job(const std::string &src, const std::string &dst, std::string *error)
{
    // The error code of create_directories is overwritten by copy, so only the copy's result is
    // tested; the copy fails anyway if dst could not be made. Since dst already exists, the
    // contents of src land directly in it.
    std::error_code ec;
    std::filesystem::create_directories(dst, ec);
    std::filesystem::copy(src, dst, std::filesystem::copy_options::recursive, ec);
    if (ec) {
        *error = "copying " + src + ": " + ec.message();
        return false;
    }
    std::string list = read_file(dst + "/trace.list");
    std::string out;
    size_t pos = 0;
    // The search includes the slash so that a sibling such as /t/jobs does not match /t/job, but
    // pos advances only past src, so the slash is carried over with the next piece. With src
    // /t/job and dst /t/job.copy1, /t/job/x becomes /t/job.copy1/x.
    for (size_t at; (at = list.find(src + "/", pos)) != std::string::npos; pos = at + src.size()) {
        out += list.substr(pos, at - pos);
        out += dst;
    }
    out += list.substr(pos);
    write_file(dst + "/trace.list", out);
    return true;
}

// Number of copies made so far in this process; it gives each merge of the same job a folder name
// of its own. It is a plain int, so merges must not run on several threads at once.
int g_copies = 0;

}  // namespace

// Merges a copy of the job and deletes the copy whether or not the merge succeeded, so job_dir
// stays as it was and can be merged again with other options. The error pointer must not be null:
// failures are written through it unchecked.
bool merge_again(const std::string &job_dir, const std::string &out, std::string *error,
                 const merge_options &opt)
{
    std::string copy = job_dir + ".copy" + std::to_string(++g_copies);
    if (!copy_job(job_dir, copy, error))
        return false;
    std::vector<std::string> argv = {xylmerge_path()};
    if (opt.dump)
        argv.push_back("-p");
    argv.insert(argv.end(), opt.merge_args.begin(), opt.merge_args.end());
    argv.insert(argv.end(), {"-o", out, "-f", copy + "/trace.list"});
    run_opts ro;
    // With dump set, the command's standard output goes to out plus ".dump", the name merge_job
    // reads back.
    ro.stdout_path = opt.dump ? out + ".dump" : "";
    run_result r = run(argv, ro);
    std::error_code ec;
    std::filesystem::remove_all(copy, ec);
    if (r.status != 0) {
        *error = "xylmerge failed (" + std::to_string(r.status) + "): " + r.err;
        return false;
    }
    return true;
}

// Generates a job under dir, then merges it through merge_again. ok is set last, so a return after
// a failed step leaves it unset with the reason in error; job_dir, and after a failed merge also
// manifest and path, are filled in by then.
merged_trace merge_job(const std::string &dir, const std::vector<std::string> &gen_args,
                       const merge_options &opt)
{
    merged_trace m;
    m.job_dir = dir + "/job";
    std::vector<std::string> argv = {xylgen_path(), "-q", "-o", m.job_dir, "--hosts", "1",
                                     "--host-names", hostname()};
    argv.insert(argv.end(), gen_args.begin(), gen_args.end());
    run_result g = run(argv);
    if (g.status != 0) {
        m.error = "xylgen failed (" + std::to_string(g.status) + "): " + g.err;
        return m;
    }
    m.manifest = read_file(m.job_dir + "/trace.manifest.json");
    m.path = dir + "/" + opt.name;
    if (!merge_again(m.job_dir, m.path, &m.error, opt))
        return m;
    if (opt.dump)
        m.dump = read_file(m.path + ".dump");
    m.ok = true;
    return m;
}

// Reads one number from the manifest by text search, not by parsing. The search for the key starts
// at "total", so the same key earlier in the file is passed over. Returns -1 when either is
// missing.
long long manifest_total(const std::string &manifest, const std::string &key)
{
    size_t t = manifest.find("\"total\":");
    if (t == std::string::npos)
        return -1;
    size_t k = manifest.find("\"" + key + "\":", t);
    if (k == std::string::npos)
        return -1;
    // The 3 counts the two quotes and the colon around the key: for a key of 6 letters the number
    // starts 9 characters after k. atoll skips blanks before the digits.
    return atoll(manifest.c_str() + k + key.size() + 3);
}

// ---- Hand-made files -------------------------------------------------------------

hand_probe probe_of(const std::string &name, std::vector<hand_slot> slots)
{
    hand_probe p;
    p.name = name;
    std::string names;
    for (const hand_slot &s : slots)
        names += (names.empty() ? "" : ",") + s.name;
    // Slots a and b give "slots a,b" in the attributes. The names are gathered before the slots
    // are moved into p, as the move leaves the parameter unusable.
    p.attrs = "name " + name + ";slots " + names + ";keys user,test;file test.c;line 1";
    p.slots = std::move(slots);
    return p;
}

hand_event event_of(int probe, int32_t vid, int64_t time_ns, std::vector<hand_value> values)
{
    hand_event e;
    e.probe = probe;
    e.vid = vid;
    e.time_ns = time_ns;
    e.values = std::move(values);
    return e;
}

// Marks v to be written as a record of this kind whatever the slot's own type is; set_value tests
// the mark before it looks at the slot's tag.
hand_value record_of(int kind, hand_value v)
{
    v.record = kind;
    return v;
}

namespace {

// The types of the slots that are not built-ins, made for each file.
struct hand_types {
    tag_t *bytes = nullptr;   // array of uint8
    tag_t *pair = nullptr;    // struct: int32 a, string note
    tag_t *type = nullptr;    // derived from xyl_type
};

// A range test, so it depends on the numeric order of the KIND_ constants. write_hand_trace
// applies it to each slot before it makes a tag.
bool slot_kind_written(int kind)
{
    return kind >= KIND_CHAR && kind <= KIND_TYPE;
}

// Maps a kind to its tag. Array, struct and type come from h, so these tags must be made before
// the probes that use them; a kind without a case gives null.
tag_t *slot_tag_of(int kind, const hand_types &h)
{
    switch (kind) {
    case KIND_CHAR: return &g_char_tag;
    case KIND_INT8: return &g_int8_tag;
    case KIND_INT16: return &g_int16_tag;
    case KIND_INT32: return &g_int32_tag;
    case KIND_UINT8: return &g_uint8_tag;
    case KIND_UINT16: return &g_uint16_tag;
    case KIND_UINT32: return &g_uint32_tag;
    case KIND_INT64: return &g_int64_tag;
    case KIND_UINT64: return &g_uint64_tag;
    case KIND_FLOAT32: return &g_float32_tag;
    case KIND_FLOAT64: return &g_float64_tag;
    case KIND_ARRAY: return h.bytes;
    case KIND_STRING: return &g_string_tag;
    case KIND_STRUCT: return h.pair;
    case KIND_TYPE: return h.type;
    }
    return nullptr;
}

// Makes a named tag over base and enters it in the tag directory, which is what lets the realize
// loop and the lookup by name reach it.
tag_t *derived(const char *name, tag_t *base)
{
    tag_t *t = init_derived_tag(tag_alloc(), name, base);
    tagdir_put(t);
    return t;
}

// A name that is not found gives 0, which is also where callers store a record's tag word. Names
// passed here must therefore match those given to tag_add_slot, or the tag word gets overwritten.
uint32_t off_of(tag_t *t, const char *slot)
{
    tag_slot *s = tag_get_slot(t, slot);
    return s ? s->slot_off : 0;
}

// A record of the given kind for a reference slot at soff of rec.
void set_record(xylw_t *w, xylw_rec_t *rec, uint32_t soff, int kind, const hand_value &v,
                const hand_types &h)
{
    switch (kind) {
    // Bytes are passed with their length, so zero bytes inside v.s are kept; the string case
    // passes only a C string, which ends at the first zero byte.
    case KIND_ARRAY:
        xyl_set_bytes(w, rec, soff, h.bytes, v.s.data(), (uint32_t)v.s.size());
        break;
    case KIND_STRING:
        xyl_set_string(w, rec, soff, &g_string_tag, v.s.c_str());
        break;
    // One hand_value fills both members: v.i goes to a and v.s to note. The pair is a record of
    // its own, and the slot gets a reference to it.
    case KIND_STRUCT: {
        xylw_rec_t pair;
        xylw_alloc(w, h.pair->tag_size, &pair);
        xyl_set_ref32(&pair, 0, tag_word(h.pair));
        xyl_set_int32(&pair, off_of(h.pair, "a"), (int32_t)v.i);
        xyl_set_string(w, &pair, off_of(h.pair, "note"), &g_string_tag, v.s.c_str());
        xyl_set_ref(w, rec, soff, &pair);
        break;
    }
    // The record has the size and tag word of g_struct_type_tag, but no other member is set here.
    case KIND_TYPE: {
        xylw_rec_t copy;
        xylw_alloc(w, g_struct_type_tag.tag_size, &copy);
        xyl_set_ref32(&copy, 0, tag_word(&g_struct_type_tag));
        xyl_set_ref(w, rec, soff, &copy);
        break;
    }
    }
}

// Stores v in the slot by the slot tag's kind (or as the record v names).
void set_value(xylw_t *w, xylw_rec_t *rec, const tag_slot &slot, const hand_value &v,
               const hand_types &h)
{
    if (v.record) {
        set_record(w, rec, slot.slot_off, v.record, v, h);
        return;
    }
    switch (get_kind(slot.slot_tag)) {
    case KIND_CHAR: { char c = (char)v.i; xyl_set_scalar(w, rec, slot.slot_off, slot.slot_tag, &c); break; }
    // Signed and unsigned kinds share a case because only the bits matter: 200 becomes -56 as
    // int8_t, which is the byte 0xc8, and a uint8 slot reads that as 200.
    case KIND_INT8: case KIND_UINT8: { int8_t x = (int8_t)v.i; xyl_set_scalar(w, rec, slot.slot_off, slot.slot_tag, &x); break; }
    case KIND_INT16: case KIND_UINT16: { int16_t x = (int16_t)v.i; xyl_set_scalar(w, rec, slot.slot_off, slot.slot_tag, &x); break; }
    case KIND_INT32: case KIND_UINT32: { int32_t x = (int32_t)v.i; xyl_set_scalar(w, rec, slot.slot_off, slot.slot_tag, &x); break; }
    case KIND_INT64: case KIND_UINT64: { int64_t x = v.i; xyl_set_scalar(w, rec, slot.slot_off, slot.slot_tag, &x); break; }
    case KIND_FLOAT32: { float x = (float)v.d; xyl_set_scalar(w, rec, slot.slot_off, slot.slot_tag, &x); break; }
    case KIND_FLOAT64: { double x = v.d; xyl_set_scalar(w, rec, slot.slot_off, slot.slot_tag, &x); break; }
    case KIND_ARRAY: case KIND_STRING: case KIND_STRUCT:
        set_record(w, rec, slot.slot_off, get_kind(slot.slot_tag), v, h);
        break;
    case KIND_TYPE:
        // The value is the name of a tag in the directory, and the slot refers to that tag
        // directly, with no new record. An empty or unknown name leaves the slot unset.
        if (tag_t *t = v.s.empty() ? nullptr : tagdir_find(tag_name_match, v.s.c_str()))
            xyl_set_ref32(rec, slot.slot_off, tag_ref(t));
        break;
    }
}

}  // namespace

// Checks the input, builds the tags, then writes the tag pass and the data pass. Bad slots or
// probe indexes are refused before the file is opened, so a file already at path is not truncated
// for them. error may be null.
bool write_hand_trace(const std::string &path, const hand_trace &t, std::string *error)
{
    std::string dummy;
    std::string &err = error ? *error : dummy;
    for (const hand_probe &p : t.probes)
        for (const hand_slot &s : p.slots)
            if (!slot_kind_written(s.kind)) {
                err = "slot " + s.name + ": kind " + std::to_string(s.kind) + " is not written";
                return false;
            }
    for (const hand_event &e : t.events)
        if (e.probe < 0 || (size_t)e.probe >= t.probes.size()) {
            err = "event of probe " + std::to_string(e.probe) + ": no such probe";
            return false;
        }

    // The tags, as the merge command makes them.
    tagdir_reset();
    tag_boot();
    tag_t *time_delta = derived("xyl_time_delta", &g_uint32_tag);
    tag_t *hrtime = derived("xyl_hrtime", &g_int64_tag);
    tag_t *kthread_id = derived("xyl_kthread_id", &g_uint32_tag);
    tag_t *thread_id = derived("xyl_thread_id", &g_uint32_tag);
    tag_t *vid = derived("xyl_vid", &g_int32_tag);
    tag_t *ksched = init_struct_tag(tag_alloc(), "xyl_kernel_schedule");
    tag_add_slot(ksched, kthread_id, "tid");
    tag_add_slot(ksched, &g_int32_tag, "lwpid");
    tag_add_slot(ksched, &g_int32_tag, "pid");
    tag_add_slot(ksched, &g_int32_tag, "cpuid");
    tag_add_slot(ksched, hrtime, t.time_base_name.c_str());
    tag_add_slot(ksched, vid, "vid");
    tagdir_put(ksched);
    tag_t *usched = init_struct_tag(tag_alloc(), "xyl_user_schedule");
    tag_add_slot(usched, thread_id, "tid");
    tag_add_slot(usched, &g_int32_tag, "lwpid");
    tag_add_slot(usched, &g_int32_tag, "pid");
    tag_add_slot(usched, hrtime, t.time_base_name.c_str());
    tag_add_slot(usched, vid, "vid");
    tagdir_put(usched);
    tag_t *attrs = derived("xyl_trace_attrs", &g_string_tag);
    tag_t *info = init_struct_tag(tag_alloc(), t.merge_info_type.c_str());
    tag_add_slot(info, &g_uint32_tag, "total_probes");
    tag_add_slot(info, &g_uint32_tag, "total_threads");
    tag_add_slot(info, &g_uint32_tag, "total_events");
    tagdir_put(info);
    hand_types h;
    h.bytes = init_array_tag(tag_alloc(), "hand_bytes", &g_uint8_tag);
    tagdir_put(h.bytes);
    h.pair = init_struct_tag(tag_alloc(), "hand_pair");
    tag_add_slot(h.pair, &g_int32_tag, "a");
    tag_add_slot(h.pair, &g_string_tag, "note");
    tagdir_put(h.pair);
    h.type = derived("hand_type", &g_type_tag);
    // Attribute strings must outlive the tag records: kept for the process.
    static std::deque<std::string> kept_attrs;
    std::vector<tag_t *> probes;
    for (const hand_probe &p : t.probes) {
        // A deque does not move its elements on push_back, so the c_str pointers given to earlier
        // tags stay valid. In a vector, growth would move short strings and leave those pointers
        // dangling.
        kept_attrs.push_back(p.attrs);
        tag_t *pt = init_probe_tag(tag_alloc(), p.name.c_str(), kept_attrs.back().c_str());
        // time_delta goes in ahead of the probe's own slots; the data pass counts on this order
        // when it skips two slots.
        tag_add_slot(pt, time_delta, t.time_delta_name.c_str());
        for (const hand_slot &s : p.slots)
            tag_add_slot(pt, slot_tag_of(s.kind, h), s.name.c_str());
        tagdir_put(pt);
        probes.push_back(pt);
    }
    // Runs once all tags have their slots, and before any tag_size or slot offset is used below.
    // Tag ids go up in steps of 4.
    for (uint32_t id = TAGDIR_BASE; id < tagdir_peek(); id += 4)
        tag_realize(tagdir_get(id));

    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        err = "cannot create " + path + ": " + strerror(errno);
        return false;
    }
    // The directory must be complete by now, because its count is passed to the writer on
    // creation.
    xylw_t *w = xylw_create(fd, TAGDIR_BASE + 4 * uint32_t(tagdir->count),
                            tag_word(&g_file_header_tag), tag_word(&g_block_header_tag));

    // Tag pass: the attributes and the merge information first.
    int32_t max_vid = 0;
    // The highest vid stands in for the thread count: events with vids 1, 1 and 3 give 3, and no
    // events give 0.
    for (const hand_event &e : t.events)
        max_vid = std::max(max_vid, e.vid);
    if (t.merge_info) {
        xyl_put_string(w, attrs, "merge; merge_time 0", nullptr);
        xylw_rec_t rec;
        xylw_alloc(w, info->tag_size, &rec);
        xyl_set_ref32(&rec, 0, tag_word(info));
        // A negative total asks for the figure taken from the trace itself; zero or more is
        // written as given, so a test can store totals that disagree with the events.
        uint32_t tp = (uint32_t)(t.total_probes >= 0 ? t.total_probes : (int64_t)t.probes.size());
        uint32_t tt = (uint32_t)(t.total_threads >= 0 ? t.total_threads : max_vid);
        uint32_t te = (uint32_t)(t.total_events >= 0 ? t.total_events : (int64_t)t.events.size());
        xyl_set_uint32(&rec, off_of(info, "total_probes"), tp);
        xyl_set_uint32(&rec, off_of(info, "total_threads"), tt);
        xyl_set_uint32(&rec, off_of(info, "total_events"), te);
        xylw_commit(w);
    }
    tag_put_tags(w);
    tag_put_dir(w);

    // Data pass: each event after a schedule record of its own; the
    // time_base is the time down to whole microseconds, the rest is the
    // event's time_delta.
    for (const hand_event &e : t.events) {
        tag_t *st = e.kernel ? ksched : usched;
        xylw_rec_t sr;
        xylw_alloc(w, st->tag_size, &sr);
        xyl_set_ref32(&sr, 0, tag_word(st));
        xyl_set_uint32(&sr, off_of(st, "tid"), (uint32_t)e.tid);
        xyl_set_int32(&sr, off_of(st, "lwpid"), e.lwpid);
        xyl_set_int32(&sr, off_of(st, "pid"), e.pid);
        if (e.kernel)
            xyl_set_int32(&sr, off_of(st, "cpuid"), e.cpu);
        // For a time of 1234567 the base is 1234000 and the event's time_delta is 567. For times
        // from zero up the delta is 0 to 999.
        int64_t base = e.time_ns - e.time_ns % 1000;
        xyl_set_int64(&sr, off_of(st, t.time_base_name.c_str()), base);
        xyl_set_int32(&sr, off_of(st, "vid"), e.vid);
        // Kept because the event's first word refers back to this schedule record; both records
        // are allocated before the single commit that ends the loop body.
        uint32_t sched_off = sr.r_off;

        tag_t *pt = probes[(size_t)e.probe];
        xylw_rec_t ev;
        xylw_alloc(w, pt->tag_size, &ev);
        int32_t offset = (int32_t)sched_off - (int32_t)ev.r_off;
        // The upper half holds the tag id with its low bit set, the lower half the distance back
        // to the schedule record, also with its low bit set. A schedule at 64 and an event at 104
        // give -40, whose low half is 0xffd8, stored as 0xffd9. Only 16 bits of the distance are
        // kept and its two lowest are masked off, so the records must lie close together at
        // offsets a multiple of 4 apart.
        xyl_set_ref32(&ev, 0, (uint32_t(pt->tag_id | 1u) << 16) | (uint32_t(offset) & 0xfffcu) | 1u);
        xyl_set_uint32(&ev, off_of(pt, t.time_delta_name.c_str()), (uint32_t)(e.time_ns - base));
        // Values match slots by position, after the two that precede the probe's own. A probe with
        // two slots of its own takes two values: a third is ignored, and a missing one leaves its
        // slot unset.
        for (size_t k = 0; k < e.values.size() && k + 2 < pt->slots.size(); ++k)
            set_value(w, &ev, pt->slots[k + 2], e.values[k], h);
        xylw_commit(w);
    }
    // Adds, after all events, a record that belongs to no probe: 4 bytes of tag word, then the
    // int32 value 7.
    if (t.scalar_record) {
        xylw_rec_t rec;
        xylw_alloc(w, 8, &rec);
        xyl_set_ref32(&rec, 0, tag_word(&g_int32_tag));
        xyl_set_int32(&rec, 4, 7);
        xylw_commit(w);
    }
    xylw_close(w);
    xylw_free(w);
    // The descriptor was opened here and is closed here, after the writer is done with it. The
    // result is checked because a write error may be reported only at close.
    if (close(fd) != 0) {
        err = "closing " + path + ": " + strerror(errno);
        return false;
    }
    return true;
}

}  // namespace xylu_fixture
