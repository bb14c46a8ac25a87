// xylu_pseudo: the two pseudo data fields of the probes "func_start" and
// "func_end", "Caller_Function" and "Callee_Function": the names of the
// functions whose code holds the addresses in the probe's first two data
// fields. The names come from the unit that reads the traced program's
// function symbols, through the hooks it hands over; until then every
// address answers "N/A". Every value handed out is a fresh copy, the
// caller's to free, like every other string value of the library.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xylu_internal.h"

namespace {

xylui_funcname_hooks g_hooks = {nullptr, nullptr};

void set_field(xylu_slot_info &f, const char *name)
{
    f.slot = -1;
    f.kind = XYL_KIND_STRING;
    f.name = xylu::must_strdup(name, "malloc:");
    f.type_name = xylu::must_strdup("function_name", "malloc:");
}

}  // namespace

int32_t xylui_pseudo_data_count(xylu_probe *p)
{
    if (strcmp(p->name, "func_start") == 0) {
        p->tf->func_start = p;
        return 2;
    }
    if (strcmp(p->name, "func_end") == 0) {
        p->tf->func_end = p;
        return 2;
    }
    return 0;
}

void xylui_pseudo_probe_set_slot_info(xylu_probe *p)
{
    if (p != p->tf->func_start && p != p->tf->func_end)
        return;
    if (p->data_count < 2)
        return;
    set_field(p->fields[p->data_count - 2], "Caller_Function");
    set_field(p->fields[p->data_count - 1], "Callee_Function");
}

char *xylui_pseudo_get_string(const xylu_event *e, int32_t j)
{
    if (j != 0 && j != 1) {
        printf("unknown slot for pseudo data: %d\n", j);
        return xylu::must_strdup("unknown", "malloc:");
    }
    // The address is the key word of real data field j + 1; a probe with
    // fewer real fields has no address there (a zeroed value: 0).
    xylu_data_value v;
    memset(&v, 0, sizeof v);
    const xylu_probe *p = e->probe;
    int32_t k = j + 1;
    int32_t kind = 0;
    if (k <= p->data_count - p->pseudo_count) {
        xylu_event_data(e, k, nullptr, &v);
        kind = p->fields[k - 1].kind;
    }
    // A string holds no address (its key word would be the copy's).
    if (kind == XYL_KIND_STRING) {
        free(v.str);
        return xylu::must_strdup("N/A", "malloc:");
    }
    uint32_t address = xylu_data_key_word(kind, &v);
    return xylu::must_strdup(xylui_funcname_lookup(p->tf, address), "malloc:");
}

uint32_t xylui_pseudo_get_unsigned(const xylu_event *, int32_t)
{
    return 666;
}

void xylui_set_funcname_hooks(const xylui_funcname_hooks *hooks)
{
    g_hooks = hooks ? *hooks : xylui_funcname_hooks{nullptr, nullptr};
}

const char *xylui_funcname_lookup(const xylu_tracefile *tf, uint32_t address)
{
    if (!g_hooks.lookup)
        return "N/A";
    const char *name = g_hooks.lookup(tf, address);
    return name ? name : "N/A";
}

void xylui_funcname_unload(xylu_tracefile *tf)
{
    if (g_hooks.unload)
        g_hooks.unload(tf);
}
