// seed_fuzz_copy: writes a few small XYL files with the writer into the
// folder given as the argument: structs nested and in lists, strings,
// arrays, derived types and probe events. One child process per file, as
// the writer's tag directory is process-wide.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tag.h"
#include "xylw.h"

namespace {

// Builds the type tags, then writes tag records, the directory and one commit per event, in that
// order. A tag used as another's element, base or slot type is put first. With events = 1 the loop
// runs for i = 0 alone, so the numbers set from i are zero; 12 events take x down to -11.
bool write_seed(const std::string &path, int events)
{
    tag_boot();
    tag_t *point = init_struct_tag(tag_alloc(), "point");
    tag_add_slot(point, &g_int32_tag, "x");
    tag_add_slot(point, &g_int16_tag, "y");
    tagdir_put(point);
    tag_t *shorts = init_array_tag(tag_alloc(), "shorts", &g_int16_tag);
    tagdir_put(shorts);
    tag_t *points = init_array_tag(tag_alloc(), "points", point);
    tagdir_put(points);
    tag_t *count = init_derived_tag(tag_alloc(), "count", &g_uint32_tag);
    tagdir_put(count);
    tag_t *holder = init_struct_tag(tag_alloc(), "holder");
    tag_add_slot(holder, count, "n");
    tag_add_slot(holder, &g_string_tag, "s");
    tag_add_slot(holder, shorts, "a");
    tag_add_slot(holder, point, "p");
    tag_add_slot(holder, points, "ps");
    tag_add_slot(holder, &g_float64_tag, "f");
    tagdir_put(holder);
    tag_t *ev = init_probe_tag(tag_alloc(), "ev", "ev: seed probe");
    tag_add_slot(ev, &g_uint32_tag, "time_delta");
    tag_add_slot(ev, &g_int64_tag, "v");
    tag_add_slot(ev, &g_name_tag, "who");
    tagdir_put(ev);
    // Works out the slot_off and tag_size values the event loop reads, over the whole directory,
    // built-ins included.
    for (uint32_t i = 0; i < tagdir->count; ++i)
        tag_realize(tagdir->tagdir_tags[i]);

    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // Called after the last tagdir_put(), tagdir_peek() takes in the six new tags: 684 + 6 * 4 =
    // 708.
    xylw_t *w = xylw_create(fd, tagdir_peek(), tag_word(&g_file_header_tag),
                            tag_word(&g_block_header_tag));
    tag_put_tags(w);
    tag_put_dir(w);
    for (int i = 0; i < events; ++i) {
        xylw_rec_t h, a, p, ps, e;
        xylw_alloc(w, holder->tag_size, &h);
        xyl_set_ref32(&h, 0, tag_word(holder));
        xyl_set_uint32(&h, tag_get_slot(holder, "n")->slot_off, uint32_t(i));
        xyl_set_string(w, &h, tag_get_slot(holder, "s")->slot_off, &g_string_tag, "text");
        xyl_alloc_array(w, shorts, 6, &a);
        // Elements follow the 8-byte array header, so offset 8 is element 0 of the six.
        xyl_set_int16(&a, 8, int16_t(i));
        xyl_set_ref(w, &h, tag_get_slot(holder, "a")->slot_off, &a);
        xylw_alloc(w, point->tag_size, &p);
        xyl_set_ref32(&p, 0, tag_word(point));
        xyl_set_int32(&p, 4, -i);
        xyl_set_ref(w, &h, tag_get_slot(holder, "p")->slot_off, &p);
        xyl_alloc_array(w, points, 4, &ps);
        xyl_set_ref(w, &h, tag_get_slot(holder, "ps")->slot_off, &ps);
        xylw_rec_t q;
        xylw_alloc(w, point->tag_size, &q);
        xyl_set_ref32(&q, 0, tag_word(point));
        // A struct element is a reference to a record of its own, so q is linked in at element 0
        // of ps.
        xyl_set_ref(w, &ps, 8, &q);
        xyl_set_float64(&h, tag_get_slot(holder, "f")->slot_off, i * 0.5);
        xylw_alloc(w, ev->tag_size, &e);
        xyl_set_ref32(&e, 0, tag_word(ev));
        // From i = 1 on the value needs more than 32 bits: 1 << 33 is 8589934592.
        xyl_set_int64(&e, tag_get_slot(ev, "v")->slot_off, int64_t(i) << 33);
        xyl_set_string(w, &e, tag_get_slot(ev, "who")->slot_off, &g_name_tag, "me");
        xylw_commit(w);
    }
    xylw_close(w);
    xylw_free(w);
    return close(fd) == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: seed_fuzz_copy folder\n");
        return 2;
    }
    const struct {
        const char *name;
        int events;
    } seeds[] = {{"copy-one.xyl", 1}, {"copy-some.xyl", 12}};
    int status = 0;
    for (const auto &s : seeds) {
        std::string path = std::string(argv[1]) + "/" + s.name;
        pid_t pid = fork();
        // _exit() skips the exit handlers and the stdio buffers the child inherited from the
        // parent.
        if (pid == 0)
            _exit(write_seed(path, s.events) ? 0 : 1);
        int st = 0;
        // A failed fork is tested first, as waitpid(-1) would wait for any child. Waiting inside
        // the loop runs the children one at a time. A failed seed makes the result 1, but the next
        // one is still tried.
        if (pid < 0 || waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0) {
            fprintf(stderr, "seed_fuzz_copy: cannot write %s\n", path.c_str());
            status = 1;
        }
    }
    return status;
}
