/*
 * Self-trace probe points: the list of the component's records and the
 * firing of a site whose test entry is set. See probepoint.h.
 */
#include "probepoint.h"

#include <stddef.h>
#include <string.h>

/* The component's records in the order they were entered. */
static xyl_pp_node *s_head;
static xyl_pp_node **s_tail = &s_head;
static int s_count;

void xyl_pp_register(xyl_pp_node *node)
{
    node->next = NULL;
    *s_tail = node;
    s_tail = &node->next;
    s_count++;
}

int xyl_pp_count(void)
{
    return s_count;
}

xyl_probepoint *xyl_pp_at(int i)
{
    if (i < 0)
        return NULL;
    for (xyl_pp_node *n = s_head; n; n = n->next)
        if (i-- == 0)
            return n->pp;
    return NULL;
}

int xyl_pp_name(const xyl_probepoint *pp, char *buf, int size)
{
    const char *a = pp->attrs ? pp->attrs : "";
    int len = 0;
    if (strncmp(a, "name ", 5) == 0) {
        a += 5;
        while (a[len] && a[len] != ';')
            len++;
    }
    if (size > 0) {
        int n = len < size - 1 ? len : size - 1;
        memcpy(buf, a, (size_t)n);
        buf[n] = '\0';
    }
    return len;
}

xyl_probepoint *xyl_pp_find(const char *name)
{
    size_t want = strlen(name);
    for (xyl_pp_node *n = s_head; n; n = n->next) {
        const char *a = n->pp->attrs;
        if (a && strncmp(a, "name ", 5) == 0 && strncmp(a + 5, name, want) == 0 &&
            (a[5 + want] == ';' || a[5 + want] == '\0'))
            return n->pp;
    }
    return NULL;
}

void xyl_pp_fire(xyl_probepoint *pp, void *buf)
{
    /* The entries are read once each: a controller may clear them between
     * the site's check and this call. */
    xyl_pp_test_fn test = pp->test;
    if (!test || !test(NULL, pp, buf))
        return;
    xyl_pp_probe_fn probe = pp->probe;
    if (probe)
        probe(buf);
}
