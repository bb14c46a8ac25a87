/*
 * Test controller of the self-trace probe points. See probepoint_ctl.h.
 */
#include "probepoint_ctl.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Keeps the firings in one growing array, filled through the entry points it puts into the
   records. A firing takes two calls in a row: the test entry notes the record in s_pending,
   because the probe entry is given the buffer alone, and the probe entry then stores both and
   empties s_pending. Growing or clearing the array ends the life of pointers that xyl_ppctl_firing
   returned earlier. */
static xyl_pp_firing *s_firings;
static int s_count;
static int s_capacity;
static xyl_probepoint *s_pending;  /* the record whose test entry said yes */

static void *s_test(void *unused, xyl_probepoint *pp, void *buf)
{
    (void)unused;
    (void)buf;
    s_pending = pp;
    return pp;
}

static void *s_alloc(xyl_probepoint *pp, uint32_t size)
{
    (void)pp;
    /* A size of 0 still asks for one byte, so null can only mean refused memory. */
    return calloc(1, size ? size : 1);
}

static void s_commit(xyl_probepoint *pp, void *buf)
{
    (void)pp;
    free(buf);
}

static void s_probe(void *buf)
{
    if (!s_pending)
        return;
    /* Capacity goes 64, 128, 256 and so on; the old array stays in s_firings until realloc has
       succeeded. */
    if (s_count == s_capacity) {
        int cap = s_capacity ? 2 * s_capacity : 64;
        xyl_pp_firing *f = (xyl_pp_firing *)realloc(s_firings, (size_t)cap * sizeof *f);
        if (!f) {
            fputs("probe-point controller: out of memory\n", stderr);
            fflush(stderr);
            exit(1);
        }
        s_firings = f;
        s_capacity = cap;
    }
    xyl_pp_firing *f = &s_firings[s_count++];
    memset(f, 0, sizeof *f);
    f->pp = s_pending;
    /* An event size of 16 gives 2 slots; the cap keeps the copy below inside f->slots. */
    f->nslots = s_pending->event_size / 8;
    if (f->nslots > XYL_PP_MAX_SLOTS)
        f->nslots = XYL_PP_MAX_SLOTS;
    memcpy(f->slots, buf, (size_t)f->nslots * sizeof f->slots[0]);
    s_pending = NULL;
}

void xyl_ppctl_attach(void)
{
    int n = xyl_pp_count();
    for (int i = 0; i < n; i++) {
        xyl_probepoint *pp = xyl_pp_at(i);
        pp->link = i;
        pp->index = i;
        pp->alloc = s_alloc;
        pp->probe = s_probe;
        pp->commit = s_commit;
        /* Set last, since sites look at this entry first and then expect the others. */
        pp->test = s_test;
    }
}

void xyl_ppctl_detach(void)
{
    int n = xyl_pp_count();
    for (int i = 0; i < n; i++) {
        xyl_probepoint *pp = xyl_pp_at(i);
        pp->test = NULL;
        pp->alloc = NULL;
        pp->probe = NULL;
        pp->commit = NULL;
    }
    s_pending = NULL;
}

void xyl_ppctl_clear(void)
{
    free(s_firings);
    s_firings = NULL;
    s_count = s_capacity = 0;
}

int xyl_ppctl_count(void)
{
    return s_count;
}

const xyl_pp_firing *xyl_ppctl_firing(int i)
{
    return i >= 0 && i < s_count ? &s_firings[i] : NULL;
}

const char *xyl_ppctl_name(int i, char *buf, int size)
{
    const xyl_pp_firing *f = xyl_ppctl_firing(i);
    if (size > 0)
        buf[0] = '\0';
    if (f)
        xyl_pp_name(f->pp, buf, size);
    return buf;
}

int xyl_ppctl_count_named(const char *name)
{
    int n = 0;
    char buf[128];
    for (int i = 0; i < s_count; i++)
        if (strcmp(xyl_ppctl_name(i, buf, (int)sizeof buf), name) == 0)
            n++;
    return n;
}
