// Value-to-name tables (see xylu_symtab.h).
//
// The registries live for the process: tables are never freed, so that the
// pointers find_symtab_for hands out stay valid. A pair that an input
// source holds is not added again, so reading the same configuration at
// every trace load does not make the work grow.
#include "xylu_symtab.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "xyl.h"

struct xylu_symtab_contents {
    std::string name;
    std::unordered_map<uint32_t, char *> names;  // value -> owned name
    std::vector<xylu_symtab_probe> sources;      // in the order made
    std::unordered_map<std::string, size_t> source_by_probe;
};

struct xylu_symdict {
    std::unordered_map<uint32_t, char *> names;  // value -> owned name
};

// A field read from a probe's events: the name field and the value field,
// numbered as xylu_event_data numbers them.
struct field_pair {
    int32_t name_k;
    int32_t value_k;
    int32_t value_kind;
};

static std::string s_pair_key(const char *a, const char *b);
static std::unordered_map<std::string, xylu_symtab *> &symtabList();
static std::unordered_map<std::string, xylu_symtab *> &byPairList();
static bool s_match_fields(const xylu_probe *p, const char *name_field, const char *value_field,
                           field_pair *out);
static void s_record(std::unordered_map<uint32_t, char *> &names, const xylu_event *e,
                     const field_pair &f);

// ---- Pairs and input sources ---------------------------------------------------------

xylu_pair::xylu_pair(const char *a, const char *b)
    : first(a ? a : ""), second(b ? b : ""), key(s_pair_key(a, b))
{
}

xylu_symtab_probe::xylu_symtab_probe(const char *name, const char *first, const char *second)
    : probe_name(name ? name : "")
{
    if (first || second)
        addPair(first, second);
}

int xylu_symtab_probe::addPair(const char *first, const char *second)
{
    std::string key = s_pair_key(first, second);
    if (!keys.insert(key).second)
        return 0;
    pairs.emplace_back(first, second);
    return 1;
}

// ---- Named tables ------------------------------------------------------------------------

xylu_symtab::xylu_symtab(const char *name, const char *probe, const char *first,
                         const char *second)
{
    std::string n = name ? name : "";
    auto &list = symtabList();
    auto it = list.find(n);
    if (it != list.end()) {
        *this = *it->second;
    } else {
        contents_ = new xylu_symtab_contents;
        contents_->name = n;
        list.emplace(n, new xylu_symtab(*this));
    }
    if (probe)
        add_input_source(probe, first, second);
}

const char *xylu_symtab::name() const
{
    return contents_->name.c_str();
}

int xylu_symtab::add_input_source(const char *probe, const char *name_field,
                                  const char *value_field)
{
    std::string p = probe ? probe : "";
    auto it = contents_->source_by_probe.find(p);
    if (it == contents_->source_by_probe.end()) {
        contents_->source_by_probe.emplace(p, contents_->sources.size());
        contents_->sources.emplace_back(p.c_str(), name_field, value_field);
    } else {
        contents_->sources[it->second].addPair(name_field, value_field);
    }
    return 1;
}

int xylu_symtab::add_lookup(const char *probe, const char *field)
{
    auto &uses = byPairList();
    std::string key = s_pair_key(probe, field);
    if (uses.count(key))
        return 0;
    // The registered table of this name, which outlives this sharer.
    uses.emplace(key, symtabList().at(contents_->name));
    return 1;
}

xylu_symtab *xylu_symtab::find_symtab_for(const char *probe, const char *field)
{
    auto &uses = byPairList();
    auto it = uses.find(s_pair_key(probe, field));
    return it == uses.end() ? nullptr : it->second;
}

xylu_symtab *xylu_symtab::get_thread_id_symtab()
{
    return nullptr;
}

void xylu_symtab::populate(xylu_tracefile *tf)
{
    // Probe pass: the pairs of each probe's source whose fields the probe
    // has, a string name field and a value field of another kind. The match
    // is made for this trace's probes: another trace may lay them out
    // otherwise.
    int32_t nprobes = xylu_tracefile_probe_count(tf);
    std::vector<std::vector<field_pair>> by_probe((size_t)(nprobes > 0 ? nprobes : 0));
    bool any = false;
    for (int32_t i = 0; i < nprobes; i++) {
        const xylu_probe *p = xylu_probe_by_index(tf, i);
        if (!p)
            continue;
        auto it = contents_->source_by_probe.find(xylu_probe_name(p));
        if (it == contents_->source_by_probe.end())
            continue;
        for (xylu_pair &pair : contents_->sources[it->second].pairs) {
            field_pair f;
            if (!s_match_fields(p, pair.first.c_str(), pair.second.c_str(), &f))
                continue;
            pair.first_index = f.name_k;
            pair.second_index = f.value_k;
            pair.matched = 1;
            by_probe[(size_t)i].push_back(f);
            any = true;
        }
    }
    if (!any)
        return;
    // Event pass, in index order: the first name seen for a value wins.
    int32_t nevents = xylu_tracefile_event_count(tf);
    for (int32_t i = 0; i < nevents; i++) {
        const xylu_event *e = xylu_event_by_index(tf, i);
        int32_t pi = xylu_event_probe_index(e);
        if (pi < 0 || pi >= nprobes)
            continue;
        for (const field_pair &f : by_probe[(size_t)pi])
            s_record(contents_->names, e, f);
    }
}

const char *xylu_symtab::lookup(uint32_t value) const
{
    auto it = contents_->names.find(value);
    return it == contents_->names.end() ? "N/A" : it->second;
}

size_t xylu_symtab::size() const
{
    return contents_->names.size();
}

size_t xylu_symtab::input_pair_count(const char *probe) const
{
    auto it = contents_->source_by_probe.find(probe ? probe : "");
    return it == contents_->source_by_probe.end() ? 0 : contents_->sources[it->second].pairs.size();
}

// ---- The older form ------------------------------------------------------------------------

xylu_symdict *xylu_symtab_new()
{
    return new xylu_symdict;
}

void xylu_symtab_free(xylu_symdict *table)
{
    if (!table)
        return;
    for (auto &entry : table->names)
        free(entry.second);
    delete table;
}

void xylu_symtab_add(xylu_symdict *table, xylu_tracefile *tf, const char *probe_name,
                     const char *keys_pattern, const char *value_field, const char *name_field)
{
    int32_t nprobes = xylu_tracefile_probe_count(tf);
    std::vector<field_pair> selected((size_t)(nprobes > 0 ? nprobes : 0), field_pair{-1, -1, 0});
    bool any = false;
    for (int32_t i = 0; i < nprobes; i++) {
        const xylu_probe *p = xylu_probe_by_index(tf, i);
        if (!p || (probe_name && strcmp(probe_name, xylu_probe_name(p)) != 0))
            continue;
        if (keys_pattern) {
            char *keys = xylu_probe_keys(p);
            bool found = keys && strstr(keys, keys_pattern);
            free(keys);
            if (!found)
                continue;
        }
        field_pair f;
        if (!name_field || !value_field || !s_match_fields(p, name_field, value_field, &f))
            continue;
        selected[(size_t)i] = f;
        any = true;
    }
    if (!any)
        return;
    int32_t nevents = xylu_tracefile_event_count(tf);
    for (int32_t i = 0; i < nevents; i++) {
        const xylu_event *e = xylu_event_by_index(tf, i);
        int32_t pi = xylu_event_probe_index(e);
        if (pi >= 0 && pi < nprobes && selected[(size_t)pi].name_k > 0)
            s_record(table->names, e, selected[(size_t)pi]);
    }
}

const char *xylu_symtab_lookup(const xylu_symdict *table, uint32_t value)
{
    auto it = table->names.find(value);
    return it == table->names.end() ? "N/A" : it->second;
}

// ---- Helpers ----------------------------------------------------------------------------------

// The two names with a separator that no name holds (a C string has no NUL).
static std::string s_pair_key(const char *a, const char *b)
{
    std::string key = a ? a : "";
    key.push_back('\0');
    key += b ? b : "";
    return key;
}

static std::unordered_map<std::string, xylu_symtab *> &symtabList()
{
    static auto *list = new std::unordered_map<std::string, xylu_symtab *>(64);
    return *list;
}

static std::unordered_map<std::string, xylu_symtab *> &byPairList()
{
    static auto *list = new std::unordered_map<std::string, xylu_symtab *>(64);
    return *list;
}

// The probe has a string field name_field and a field value_field of another
// kind.
static bool s_match_fields(const xylu_probe *p, const char *name_field, const char *value_field,
                           field_pair *out)
{
    int32_t nk = xylu_probe_data_index_by_name(p, name_field);
    int32_t vk = xylu_probe_data_index_by_name(p, value_field);
    if (nk < 1 || vk < 1)
        return false;
    int32_t vkind = xylu_probe_data_kind_by_index(p, vk);
    if (xylu_probe_data_kind_by_index(p, nk) != XYL_KIND_STRING || vkind == XYL_KIND_STRING)
        return false;
    *out = field_pair{nk, vk, vkind};
    return true;
}

// value -> name for one event, unless the value is named already; a name
// copy that is not kept is freed.
static void s_record(std::unordered_map<uint32_t, char *> &names, const xylu_event *e,
                     const field_pair &f)
{
    xylu_data_value name, value;
    memset(&name, 0, sizeof name);
    memset(&value, 0, sizeof value);
    xylu_event_data(e, f.name_k, nullptr, &name);
    if (!name.str)
        return;
    xylu_event_data(e, f.value_k, nullptr, &value);
    uint32_t key = xylu_data_key_word(f.value_kind, &value);
    if (!names.emplace(key, name.str).second)
        free(name.str);
}
