/*
 * Self-trace probe points: static trace points compiled into the viewer,
 * the dataset library and the KJM plug-in. They cost one load and one
 * branch while nobody traces the process, and nothing depends on them.
 *
 * Each point is a static record (xyl_probepoint) of its component: a weak
 * reference to the trace facility's version marker (null when the facility
 * is absent), a link word (-1 until the facility links the record), four
 * entry points (test, allocate, probe, commit; null until a controller
 * fills them), an index, the attribute string, the table of slot types and
 * the event size.
 *
 * Firing rule: a site fires only when the record's test entry is set. It
 * fills a local buffer with the slot values, calls
 *     test(NULL, &record, buffer)
 * and, when that yields non-null, calls probe(buffer). The allocate and
 * commit entries are the facility's; sites never call them.
 *
 * Use (plain C or C++), at file scope:
 *     XYL_PROBEPOINT(pp_open_start,
 *         "name open_start;slots path_addr;keys viewer,load;file load.c;line 12",
 *         XYL_PP_ADDR);
 * and at the site:
 *     XYL_PP_FIRE(pp_open_start, XYL_PP_WORD(path));
 * The attribute string is a literal, given whole. The slot types are a
 * string literal of one type character per slot ("" for none); the buffer
 * holds one 64-bit word per slot, in slot order, so the event size is
 * 8 bytes times the slot count (at most XYL_PP_MAX_SLOTS).
 *
 * Records, their list and the functions below have hidden visibility: a
 * shared object that contains probe points exports no symbol of this unit.
 * Each component (program or shared object) sees only its own records
 * through xyl_pp_count / xyl_pp_at / xyl_pp_find; each record enters the
 * list from a constructor of its unit, before main (or when its shared
 * object is loaded). The unit is built position-independent so that shared
 * objects can link it.
 *
 * The test controller (probepoint_ctl.h) stands in for the facility: it
 * fills the entry points of the records and records every firing.
 */
#ifndef XYL_PROBEPOINT_H
#define XYL_PROBEPOINT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define XYL_PP_HIDDEN __attribute__((visibility("hidden")))

/* Slot type characters of the slot table. */
#define XYL_PP_ADDR "a"   /* an address */
#define XYL_PP_INT "i"    /* a signed integer */
#define XYL_PP_UINT "u"   /* an unsigned integer */
#define XYL_PP_DOUBLE "d" /* a double, by its bit pattern */

#define XYL_PP_MAX_SLOTS 8

typedef uint64_t xyl_pp_word;
typedef struct xyl_probepoint xyl_probepoint;

/* Entry points. test(NULL, record, buffer): non-null to have the event
 * emitted; probe(buffer): emits it. alloc and commit are the facility's
 * own (a buffer of the given size for the record, and its hand-over). */
typedef void *(*xyl_pp_test_fn)(void *unused, xyl_probepoint *pp, void *buf);
typedef void *(*xyl_pp_alloc_fn)(xyl_probepoint *pp, uint32_t size);
typedef void (*xyl_pp_probe_fn)(void *buf);
typedef void (*xyl_pp_commit_fn)(xyl_probepoint *pp, void *buf);

struct xyl_probepoint {
    const int *facility;     /* the facility's version marker, null when absent */
    long link;               /* -1 until linked */
    xyl_pp_test_fn test;     /* null until a controller fills the entries */
    xyl_pp_alloc_fn alloc;
    xyl_pp_probe_fn probe;
    xyl_pp_commit_fn commit;
    int index;               /* position among the component's records, set when linked */
    const char *attrs;       /* "name N;slots S;keys K;file F;line L" */
    const char *slot_types;  /* one type character per slot */
    int event_size;          /* bytes of the buffer: 8 per slot */
};

/* The trace facility's version marker: a weak reference, null unless the
 * facility is linked in. It keeps default visibility: a hidden undefined
 * weak symbol is resolved to null by the static linker, and the facility
 * (another object) could then never be found at run time. In a shared object
 * it shows as the one undefined weak symbol of the probe points. */
extern const int xyl_trace_facility_version __attribute__((weak));

/* Number of probe points of this component, and the one at position i
 * (null outside 0..count-1), in the order they entered the list. */
int xyl_pp_count(void) XYL_PP_HIDDEN;
xyl_probepoint *xyl_pp_at(int i) XYL_PP_HIDDEN;

/* The record whose attribute string names the point name ("name N;"),
 * or null. */
xyl_probepoint *xyl_pp_find(const char *name) XYL_PP_HIDDEN;

/* Copies the point's name (the text after "name " up to ';') into buf of
 * size bytes, cut to fit; the length of the full name. */
int xyl_pp_name(const xyl_probepoint *pp, char *buf, int size) XYL_PP_HIDDEN;

/* The firing of a site whose test entry is set (use XYL_PP_FIRE). */
void xyl_pp_fire(xyl_probepoint *pp, void *buf) XYL_PP_HIDDEN;

/* A value as a slot word: integers and pointers. */
#define XYL_PP_WORD(v) ((xyl_pp_word)(uintptr_t)(v))

#ifdef __cplusplus
#define XYL_PP_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define XYL_PP_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif

/* One entry of the component's list of records, made by XYL_PROBEPOINT. */
typedef struct xyl_pp_node {
    xyl_probepoint *pp;
    struct xyl_pp_node *next;
} xyl_pp_node;

/* Appends a node to the component's list (called before main by the
 * constructor that XYL_PROBEPOINT defines). */
void xyl_pp_register(xyl_pp_node *node) XYL_PP_HIDDEN;

/* Defines the file-local record var and enters it in the component's list
 * of records before main runs. */
#define XYL_PROBEPOINT(var, attrs_, slot_types_)                                  \
    XYL_PP_STATIC_ASSERT(sizeof(slot_types_) - 1 <= XYL_PP_MAX_SLOTS,             \
                         "too many probe-point slots");                          \
    static xyl_probepoint var = {&xyl_trace_facility_version, -1, 0, 0, 0, 0, 0, \
                                 attrs_, slot_types_,                             \
                                 (int)(8 * (sizeof(slot_types_) - 1))};           \
    static xyl_pp_node var##_node_ = {&var, 0};                                   \
    __attribute__((constructor)) static void var##_register_(void)                \
    {                                                                             \
        xyl_pp_register(&var##_node_);                                            \
    }                                                                             \
    XYL_PP_STATIC_ASSERT(1, "")

/* Fires the point var with its slot values (as many as it has slots, each
 * given as XYL_PP_WORD(...)); nothing is evaluated while the test entry
 * is unset. */
#define XYL_PP_FIRE(var, ...)                                \
    do {                                                     \
        if ((var).test) {                                    \
            xyl_pp_word xyl_pp_buf_[] = {0, __VA_ARGS__};    \
            xyl_pp_fire(&(var), xyl_pp_buf_ + 1);            \
        }                                                    \
    } while (0)

#ifdef __cplusplus
}
#endif

#endif
