// libxyl: the reader of XYL trace files.
//
// xyl_reader_begin validates the file header, the block headers, the tag
// directory and every tag record, and builds per type what the accessors
// need: its kind, its base, the size of its records and its slot table
// (name, offset, width, kind of every slot, with a hash by name). After that
// every accessor is a few bounds-checked loads from the mapping.
//
// A handle is 64 bits:
//   bits 52..63  reader table slot + 1 (0 only in the null handle); a merge
//                keeps one reader per rank of a job open at once
//   bits 50..51  generation of that slot (handles of an ended reader die)
//   bits 48..49  class: record, type record, scalar value
//   bits 32..47  type index (directory index; for a type record its own)
//   bits  0..31  file offset of the record or value
// A record always decodes to the same class and type, so one record has one
// handle, however it was reached.
//
// References: in tag-pass blocks (generation 0xFFFFFFFF) and in unit 0 a
// reference is the target offset OR 0x80000000; in data-pass blocks it is
// the target offset minus the slot's offset. In both, a word with the high
// bit set whose low bits fall inside the directory area names a type: its
// directory entry holds the absolute reference to the tag record.
#include "xyl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kMagic = 0x58594C00;
constexpr uint32_t kUnit = 512;
constexpr uint32_t kBlockHeader = 16;
constexpr uint32_t kMaxRecord = kUnit - kBlockHeader;  // 496
constexpr uint32_t kDirBase = 512;
constexpr uint32_t kMaxTypes = 65000;                  // type indexes fit 16 bits
constexpr uint16_t kNone = 0xFFFF;                     // no type / damaged record
constexpr unsigned kMaxReaders = 4095;

enum : uint32_t { C_REC = 0, C_TYPE = 1, C_SCALAR = 2 };

enum {
    E_OK = 0,
    E_ARG,
    E_SHORT,
    E_MAGIC,
    E_VERSION,
    E_HEADER,
    E_TRUNCATED,
    E_BLOCK,
    E_DIRECTORY,
    E_TAG,
    E_META,
    E_CYCLE,
    E_LAYOUT,
    E_READERS,
    E_LIMIT,
    E_COUNT
};

const char *const kMessages[E_COUNT] = {
    "no error",
    "no file given",
    "file too short for an XYL file header",
    "not an XYL file (bad magic number)",
    "unsupported XYL file version",
    "damaged file header",
    "file is truncated",
    "damaged block header",
    "damaged tag directory",
    "damaged tag record",
    "tag record of an unknown meta type",
    "cycle of derived types",
    "type with an impossible slot layout",
    "too many open readers",
    "file beyond the XYL format's 4 GiB limit",
};

// How a slot (or array element) yields its value.
enum : uint8_t { SV_TAG, SV_REF, SV_SCALAR };

struct Slot {
    const char *name;   // slot name, or its type's name when unnamed
    const char *padded; // a copy of the name followed by 8 NULs
    uint32_t len;
    uint32_t off;       // byte offset inside the record
    uint16_t type;      // declared type
    uint8_t cls;        // SV_...
    uint8_t width;
};

struct SlotTable {
    std::vector<Slot> slots;
    std::string names;           // the padded name copies
    std::vector<uint16_t> hash;  // slot index + 1, open addressing
    uint32_t mask = 0;
};

// Recently looked-up names of one type's slot table: each word packs a
// name pointer (48 bits) and the slot index (16 bits), so that a word is
// read and written whole. Copies start empty.
struct NameCache {
    static constexpr unsigned kWays = 8;
    std::atomic<uint64_t> word[kWays];
    std::atomic<unsigned> next{0};
    NameCache()
    {
        for (auto &w : word)
            w.store(0, std::memory_order_relaxed);
    }
    NameCache(const NameCache &) : NameCache() {}
    NameCache &operator=(const NameCache &) { return *this; }
};

// Class of a type record, by the name of its meta type.
enum : uint8_t { M_TYPE, M_SCALAR, M_DERIVED, M_ARRAY, M_STRUCT, M_PROBE };

// Properties a type carries (its own, or through its derived bases).
enum : uint8_t { P_TAGGED = 1, P_STRUCT = 2, P_TYPE = 4, P_SCALAR = 8, P_ARRAY = 16 };

// Flags of a type as the type of a record.
enum : uint8_t { F_VAR = 1, F_META = 2, F_VALID = 4 };

// What decoding a record needs of the type its tag word names, by directory
// index, in one 8-byte load.
struct RecInfo {
    uint16_t type = 0xFFFF;  // canonical type index, kNone for a hole
    uint8_t flags = 0;       // F_...
    uint8_t kind = 0;
    uint16_t rec_size = 0;   // fixed size, 0 for variable or none
    uint16_t payload = 0;    // variable records: offset of the payload
};

struct Type {
    uint32_t rec_off = 0;       // file offset of the tag record
    uint16_t meta = kNone;
    uint16_t base = kNone;      // derived base
    uint16_t elem = kNone;      // array element type
    uint16_t root = kNone;      // end of the derived chain
    uint8_t mclass = M_TYPE;
    uint8_t own_props = 0, props_all = 0;
    uint8_t flags = 0;
    uint8_t kind = 0;           // kind of values of this type
    uint8_t width = 0;          // bytes a slot of this type takes (0: cannot be a slot)
    uint8_t align = 0;          // alignment of such a slot
    uint8_t vcls = SV_SCALAR;   // how such a slot yields its value
    uint8_t elem_cls = SV_SCALAR;
    uint8_t elem_width = 0;
    const char *name = nullptr;
    uint32_t type_size = 0;     // xyl_type_size (scalars, structs, probes)
    uint32_t type_align = 0;    // xyl_align (scalars)
    uint32_t header_size = 0;   // xyl_header_size (arrays)
    uint32_t slot_types = 0;    // record offset of the xyl_slot_types array
    uint32_t slot_names = 0;    // record offset of the xyl_slot_names array
    uint32_t rec_size = 0;      // size of records of this type; 0: variable or none
    uint32_t payload = 0;       // variable records: offset of the payload
    int32_t table = -1;         // slot table of records of this type
    const SlotTable *tabp = nullptr;  // that table, its slots
    const Slot *slots = nullptr;
    uint32_t nslots = 0;
    mutable NameCache cache;
    std::vector<uint16_t> props;
};

}  // namespace

struct xyl_reader {
    const uint8_t *base = nullptr;
    uint64_t size = 0;
    uint32_t dirsize = 0;
    uint32_t units = 0;          // block_count: units of the file
    uint64_t end = 0;            // units x 512
    uint64_t prefix = 0;         // slot and generation bits of every handle
    unsigned slot = 0;
    uint16_t fh_type = kNone;
    std::vector<Type> types;     // by directory index
    uint32_t ntypes = 0;
    std::vector<uint16_t> dir;   // directory index -> canonical type index
    std::vector<RecInfo> recinfo;  // directory index -> record decoding
    std::vector<SlotTable> tables;
    std::unordered_map<uint32_t, uint16_t> by_off;  // tag record offset -> type
};

namespace {

// ---- The process-wide table of open readers ---------------------------

struct ReaderSlot {
    std::atomic<xyl_reader *> reader{nullptr};
    uint8_t gen = 0;
};
ReaderSlot g_readers[kMaxReaders + 1];
std::mutex g_readers_lock;
unsigned g_next_slot = 1;   // where the search for a free slot starts

inline xyl_reader *reader_of(xyl_handle_t h)
{
    unsigned s = unsigned(h >> 52);
    if (s == 0)
        return nullptr;
    xyl_reader *r = g_readers[s].reader.load(std::memory_order_acquire);
    if (r == nullptr || (h & 0xFFFC000000000000ull) != r->prefix)
        return nullptr;
    return r;
}

inline uint32_t h_cls(xyl_handle_t h) { return uint32_t(h >> 48) & 3; }
inline uint16_t h_type(xyl_handle_t h) { return uint16_t(h >> 32); }
inline uint32_t h_off(xyl_handle_t h) { return uint32_t(h); }

inline xyl_handle_t make(const xyl_reader *r, uint32_t cls, uint16_t t, uint64_t off)
{
    return r->prefix | (uint64_t(cls) << 48) | (uint64_t(t) << 32) | uint32_t(off);
}

// ---- Big-endian reads (callers check the bounds) -------------------------

inline uint32_t be16(const uint8_t *p) { return uint32_t(p[0]) << 8 | p[1]; }
inline uint32_t be32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint64_t be64(const uint8_t *p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }

inline uint32_t rd32(const xyl_reader *r, uint64_t off) { return be32(r->base + off); }

// bytes_valid of the block holding off (off inside a block unit).
inline uint32_t bytes_valid(const xyl_reader *r, uint64_t blk)
{
    uint32_t bv = be16(r->base + blk + 8);
    return bv > kUnit ? kUnit : bv;
}

inline xyl_handle_t type_handle(const xyl_reader *r, uint16_t t)
{
    return make(r, C_TYPE, t, r->types[t].rec_off);
}

// The type index named by a tag id, or kNone.
inline uint16_t type_of_id(const xyl_reader *r, uint32_t id)
{
    if (id < kDirBase || (id & 3) != 0)
        return kNone;
    uint32_t i = (id - kDirBase) >> 2;
    return i < r->dir.size() ? r->dir[i] : kNone;
}

// The type named by a record's tag word (plain or packed event form).
inline uint16_t type_of_tag_word(const xyl_reader *r, uint32_t w)
{
    if (w & 1)
        return type_of_id(r, (w >> 16) & 0xFFFC);
    if ((w & 0x80000003u) == 0x80000002u)
        return type_of_id(r, w & 0x7FFFFFFCu);
    return kNone;
}

// Handle of the record at off, or 0 when no sound record lies there.
xyl_handle_t record_at(const xyl_reader *r, uint64_t off)
{
    if (off == 4)
        return make(r, C_REC, r->fh_type, 4);
    if (off < r->dirsize || off >= r->end || (off & 3) != 0)
        return 0;
    uint64_t blk = off & ~uint64_t(kUnit - 1);
    uint32_t in = uint32_t(off - blk);
    uint32_t bv = bytes_valid(r, blk);
    if (in < kBlockHeader || in + 4 > bv)
        return 0;
    uint32_t w = rd32(r, off);
    uint32_t id;
    if (w & 1)
        id = (w >> 16) & 0xFFFC;
    else if ((w & 0x80000003u) == 0x80000002u)
        id = w & 0x7FFFFFFCu;
    else
        return 0;
    uint32_t i = (id - kDirBase) >> 2;
    if (id < kDirBase || i >= r->recinfo.size())
        return 0;
    RecInfo ri = r->recinfo[i];
    uint32_t sz = ri.rec_size;
    if (sz == 0) {
        if (!(ri.flags & F_VAR) || in + 8 > bv)
            return 0;
        sz = rd32(r, off + 4);
        if (sz < ri.payload || (sz & 3) != 0 || sz > bv - in)
            return 0;
        if (ri.kind == XYL_KIND_STRING &&
            std::memchr(r->base + off + ri.payload, 0, sz - ri.payload) == nullptr)
            return 0;
    } else if (sz > bv - in) {
        return 0;
    }
    if (ri.flags & F_META) {
        auto it = r->by_off.find(uint32_t(off));
        if (it != r->by_off.end())
            return make(r, C_TYPE, it->second, off);
    }
    return make(r, C_REC, ri.type, off);
}

// Size of the record a (non-damaged) record handle names; 0 when unknown.
uint32_t record_size(const xyl_reader *r, uint32_t cls, uint16_t t, uint64_t off)
{
    // A canonical type's own directory index is its type index.
    const RecInfo &ri = r->recinfo[cls == C_TYPE ? r->types[t].meta : t];
    if (ri.rec_size)
        return ri.rec_size;
    if (!(ri.flags & F_VAR) || off + 8 > r->size)
        return 0;
    return rd32(r, off + 4);
}

// Value of the reference word w stored at file offset at.
xyl_handle_t resolve(const xyl_reader *r, uint64_t at, uint32_t w)
{
    if (w == 0)
        return 0;
    bool tag_pass = at < r->dirsize ||
                    rd32(r, (at & ~uint64_t(kUnit - 1)) + 4) == 0xFFFFFFFFu;
    if (w & 0x80000000u) {
        uint32_t target = w & 0x7FFFFFFFu;
        if (target >= kDirBase && target < r->dirsize) {
            uint16_t t = type_of_id(r, target);
            return t == kNone ? 0 : type_handle(r, t);
        }
        if (tag_pass)
            return record_at(r, target);
    }
    if (tag_pass)
        return 0;
    int64_t target = int64_t(at) + int32_t(w);
    return target < 0 ? 0 : record_at(r, uint64_t(target));
}

// Handle of the record at off, or a damaged-record handle (kind 0).
inline xyl_handle_t walk_at(const xyl_reader *r, uint64_t off)
{
    xyl_handle_t h = record_at(r, off);
    return h ? h : make(r, C_REC, kNone, off);
}

// First record of the first non-empty block at or after blk.
xyl_handle_t first_from(const xyl_reader *r, uint64_t blk)
{
    for (; blk < r->end; blk += kUnit)
        if (bytes_valid(r, blk) > kBlockHeader)
            return walk_at(r, blk + kBlockHeader);
    return 0;
}

uint32_t hash_name(const char *s, uint32_t *len)
{
    uint32_t h = 2166136261u;
    const char *p = s;
    for (; *p; ++p)
        h = (h ^ uint8_t(*p)) * 16777619u;
    *len = uint32_t(p - s);
    return h;
}

// Callers pass the same few name pointers again and again: a short list of
// recent (pointer, index) pairs per type answers most lookups. The name is
// compared again on a hit, so a buffer reused for another name only costs
// the hash lookup.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
typedef uint64_t __attribute__((may_alias)) word_alias;

// Whether the caller's string equals a name of len characters (expected:
// the name, its NUL and 7 more NULs). The caller's string is read in
// aligned 8-byte words, which never cross a page boundary, and a word is
// only read after the previous one matched (so held no NUL): no read goes
// past the word that holds the string's NUL. Bytes of a word outside the
// string are masked out; the sanitizer cannot know that, hence no_sanitize.
__attribute__((no_sanitize("address"))) inline bool equals_padded(const char *name,
                                                                  const char *expected,
                                                                  uint32_t len)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(name);
    unsigned off = unsigned(a & 7);
    const char *base = name - off;
    uint64_t total = uint64_t(off) + len + 1;
    for (uint64_t pos = 0; pos < total; pos += 8) {
        uint64_t w = *reinterpret_cast<const word_alias *>(base + pos);
        uint64_t e, mask = ~uint64_t(0);
        if (pos == 0) {
            std::memcpy(&e, expected, 8);
            e <<= 8 * off;
            mask <<= 8 * off;
        } else {
            std::memcpy(&e, expected + (pos - off), 8);
        }
        if (total - pos < 8)
            mask &= (uint64_t(1) << (8 * (total - pos))) - 1;
        if ((w & mask) != (e & mask))
            return false;
    }
    return true;
}
#else
inline bool same_name(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        if (*a != *b)
            return false;
        if (*a == 0)
            return true;
    }
}

inline bool equals_padded(const char *name, const char *expected, uint32_t)
{
    return same_name(name, expected);
}
#endif

int find_slot_hashed(const Type &L, const char *name)
{
    const SlotTable &tab = *L.tabp;
    if (tab.hash.empty())
        return -1;
    uint32_t len;
    uint32_t h = hash_name(name, &len);
    for (uint32_t i = h & tab.mask;; i = (i + 1) & tab.mask) {
        uint16_t v = tab.hash[i];
        if (v == 0)
            return -1;
        const Slot &s = tab.slots[v - 1u];
        if (s.len == len && std::memcmp(s.name, name, len) == 0) {
            uint64_t p = uint64_t(reinterpret_cast<uintptr_t>(name));
            if ((p >> 48) == 0) {
                NameCache &c = L.cache;
                unsigned k = c.next.fetch_add(1, std::memory_order_relaxed) % NameCache::kWays;
                c.word[k].store(p << 16 | (v - 1u), std::memory_order_relaxed);
            }
            return int(v - 1);
        }
    }
}

inline int find_slot(const Type &L, const char *name)
{
    uint64_t p = uint64_t(reinterpret_cast<uintptr_t>(name)) << 16;
    for (unsigned k = 0; k < NameCache::kWays; ++k) {
        uint64_t w = L.cache.word[k].load(std::memory_order_relaxed);
        if ((w & ~uint64_t(0xFFFF)) != p)
            continue;
        uint32_t i = uint32_t(w & 0xFFFF);
        if (i >= L.nslots)
            break;
        if (equals_padded(name, L.slots[i].padded, L.slots[i].len))
            return int(i);
        break;
    }
    return find_slot_hashed(L, name);
}

inline xyl_handle_t slot_value(const xyl_reader *r, uint32_t cls, uint16_t t, uint32_t off,
                               const Slot &s)
{
    switch (s.cls) {
    case SV_TAG:
        return type_handle(r, cls == C_TYPE ? r->types[t].meta : t);
    case SV_SCALAR:
        return make(r, C_SCALAR, s.type, uint64_t(off) + s.off);
    default: {
        uint64_t at = uint64_t(off) + s.off;
        return at + 4 <= r->size ? resolve(r, at, rd32(r, at)) : 0;
    }
    }
}

// ---- Scalars --------------------------------------------------------------

struct Scalar {
    int kind;        // 0 when the handle is no readable scalar
    uint64_t bits;   // sign- or zero-extended integer, or the IEEE bits
};

inline Scalar scalar_of(xyl_handle_t h)
{
    const xyl_reader *r = reader_of(h);
    if (r == nullptr || h_cls(h) != C_SCALAR || h_type(h) >= r->ntypes)
        return {0, 0};
    const Type &T = r->types[h_type(h)];
    uint64_t off = h_off(h);
    if (off + T.width > r->size)
        return {0, 0};
    const uint8_t *p = r->base + off;
    uint64_t u;
    switch (T.width) {
    case 1: u = p[0]; break;
    case 2: u = be16(p); break;
    case 4: u = be32(p); break;
    case 8: u = be64(p); break;
    default: return {0, 0};
    }
    switch (T.kind) {
    case XYL_KIND_INT8: u = uint64_t(int64_t(int8_t(u))); break;
    case XYL_KIND_INT16: u = uint64_t(int64_t(int16_t(u))); break;
    case XYL_KIND_INT32: u = uint64_t(int64_t(int32_t(u))); break;
    default: break;
    }
    return {T.kind, u};
}

inline double scalar_double(const Scalar &s)
{
    switch (s.kind) {
    case XYL_KIND_FLOAT32: {
        uint32_t b = uint32_t(s.bits);
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    }
    case XYL_KIND_FLOAT64: {
        double d;
        std::memcpy(&d, &s.bits, 8);
        return d;
    }
    case XYL_KIND_INT8: case XYL_KIND_INT16: case XYL_KIND_INT32: case XYL_KIND_INT64:
        return double(int64_t(s.bits));
    default:
        return double(s.bits);
    }
}

// Integer view: the value's bits for integer kinds, floats converted with
// NaN as 0 and out-of-range values saturated.
inline uint64_t scalar_int(const Scalar &s)
{
    if (s.kind != XYL_KIND_FLOAT32 && s.kind != XYL_KIND_FLOAT64)
        return s.bits;
    double d = scalar_double(s);
    if (std::isnan(d))
        return 0;
    if (d >= 9223372036854775807.0)
        return uint64_t(std::numeric_limits<int64_t>::max());
    if (d <= -9223372036854775808.0)
        return uint64_t(std::numeric_limits<int64_t>::min());
    return uint64_t(int64_t(d));
}

// ---- Beginning a reader: validation and the type tables -----------------

struct Builder {
    xyl_reader &r;
    uint32_t ndir = 0;

    bool in_block(uint64_t off, uint64_t len) const
    {
        if (off < r.dirsize || off + len > r.end || (off & 3) != 0)
            return false;
        uint64_t blk = off & ~uint64_t(kUnit - 1);
        uint64_t in = off - blk;
        return in >= kBlockHeader && in + len <= bytes_valid(&r, blk);
    }

    // Absolute reference word of a tag-pass record: the target offset, or 0.
    static uint32_t abs_target(uint32_t w) { return (w & 0x80000000u) ? (w & 0x7FFFFFFFu) : 0; }

    // Type named by a reference word to a type; kNone for 0 (when allowed).
    bool type_ref(uint32_t w, bool allow_null, uint16_t *out) const
    {
        if (w == 0 && allow_null) {
            *out = kNone;
            return true;
        }
        uint32_t id = abs_target(w);
        if (id < kDirBase || id >= r.dirsize || (id & 3) != 0)
            return false;
        uint32_t i = (id - kDirBase) >> 2;
        if (i >= ndir || r.dir[i] == kNone)
            return false;
        *out = uint16_t(i);  // canonicalised later
        return true;
    }

    // An array record (tag-pass reference w): its payload and payload size.
    bool array_at(uint32_t w, const uint8_t **payload, uint32_t *len) const
    {
        uint32_t off = abs_target(w);
        if (!in_block(off, 8))
            return false;
        uint32_t tw = rd32(&r, off);
        if ((tw & 0x80000003u) != 0x80000002u)
            return false;
        uint32_t sz = rd32(&r, uint64_t(off) + 4);
        if (sz < 8 || (sz & 3) != 0 || !in_block(off, sz))
            return false;
        *payload = r.base + off + 8;
        *len = sz - 8;
        return true;
    }

    bool string_at(uint32_t w, const char **out) const
    {
        const uint8_t *p;
        uint32_t len;
        if (!array_at(w, &p, &len) || std::memchr(p, 0, len) == nullptr)
            return false;
        *out = reinterpret_cast<const char *>(p);
        return true;
    }

    int header()
    {
        if (r.size < kUnit)
            return E_SHORT;
        const uint8_t *b = r.base;
        if (be32(b) != kMagic)
            return E_MAGIC;
        if (be32(b + 8) != 1)
            return E_VERSION;
        if (be32(b + 12) != 36 || be32(b + 20) != kBlockHeader || be32(b + 24) != kUnit)
            return E_HEADER;
        uint32_t tw = be32(b + 4);
        if ((tw & 0x80000003u) != 0x80000002u)
            return E_HEADER;
        r.dirsize = be32(b + 28);
        if (r.dirsize <= kUnit || r.dirsize % kUnit != 0)
            return E_HEADER;
        if (r.dirsize > r.size)
            return E_TRUNCATED;
        r.units = be32(b + 32);
        bool closed = r.units != 0;
        if (!closed)  // never closed: take what is there, up to the limit
            r.units = uint32_t(std::min<uint64_t>(r.size, uint64_t(1) << 32) / kUnit);
        // Offsets are 32 bits: handles and references cannot reach further.
        if (uint64_t(r.units) * kUnit > (uint64_t(1) << 32))
            return E_LIMIT;
        if (uint64_t(r.units) * kUnit > r.size)
            return E_TRUNCATED;
        if (r.units < r.dirsize / kUnit)
            return E_HEADER;
        r.end = uint64_t(r.units) * kUnit;
        // Block headers: all carry the same tag word, a pass generation and
        // a byte count from 16 to 512.
        uint32_t bh = 0;
        for (uint64_t blk = r.dirsize; blk < r.end; blk += kUnit) {
            const uint8_t *p = b + blk;
            if (!closed && be32(p) == 0 && be32(p + 4) == 0 && be32(p + 8) == 0) {
                r.units = uint32_t(blk / kUnit);  // the unwritten tail
                r.end = blk;
                break;
            }
            uint32_t w = be32(p), gen = be32(p + 4), bv = be16(p + 8);
            if ((w & 0x80000003u) != 0x80000002u || (bh != 0 && w != bh))
                return E_BLOCK;
            bh = w;
            if ((gen != 0 && gen != 0xFFFFFFFFu) || bv < kBlockHeader || bv > kUnit || (bv & 3))
                return E_BLOCK;
        }
        return E_OK;
    }

    int directory()
    {
        uint32_t words = (r.dirsize - kDirBase) / 4;
        ndir = 0;
        for (uint32_t i = 0; i < words; ++i)
            if (rd32(&r, kDirBase + 4ull * i) != 0)
                ndir = i + 1;
        if (ndir == 0 || ndir > kMaxTypes)
            return E_DIRECTORY;
        r.types.assign(ndir, Type{});
        r.dir.assign(ndir, kNone);
        // Entries and the common part of each tag record.
        for (uint32_t i = 0; i < ndir; ++i) {
            uint32_t w = rd32(&r, kDirBase + 4ull * i);
            if (w == 0)
                continue;
            uint32_t off = abs_target(w);
            if (!in_block(off, 12))
                return E_DIRECTORY;
            auto [it, fresh] = r.by_off.emplace(off, uint16_t(i));
            r.dir[i] = it->second;  // a record listed twice keeps its first index
            (void)fresh;
            r.types[i].rec_off = off;
        }
        for (uint32_t i = 0; i < ndir; ++i) {
            if (r.dir[i] != i)
                continue;
            Type &T = r.types[i];
            uint32_t tw = rd32(&r, T.rec_off);
            if ((tw & 0x80000003u) != 0x80000002u)
                return E_TAG;
            uint16_t m = type_of_id(&r, tw & 0x7FFFFFFCu);
            if (m == kNone)
                return E_TAG;
            T.meta = m;
            if (!string_at(rd32(&r, T.rec_off + 4ull), &T.name))
                return E_TAG;
            uint32_t pw = rd32(&r, T.rec_off + 8ull);
            if (pw != 0) {
                const uint8_t *p;
                uint32_t len;
                if (!array_at(pw, &p, &len))
                    return E_TAG;
                for (uint32_t k = 0; k + 4 <= len; k += 4) {
                    uint16_t pt;
                    if (!type_ref(be32(p + k), false, &pt))
                        return E_TAG;
                    T.props.push_back(r.dir[pt]);
                }
            }
        }
        return E_OK;
    }

    static bool named(const Type &T, const char *n) { return std::strcmp(T.name, n) == 0; }

    // The fields of each tag record behind the common part, by meta class.
    int fields()
    {
        for (uint32_t i = 0; i < ndir; ++i) {
            if (r.dir[i] != i)
                continue;
            Type &T = r.types[i];
            const Type &M = r.types[T.meta];
            if (named(M, "xyl_type")) T.mclass = M_TYPE;
            else if (named(M, "xyl_scalar_type")) T.mclass = M_SCALAR;
            else if (named(M, "xyl_derived_type")) T.mclass = M_DERIVED;
            else if (named(M, "xyl_array_type")) T.mclass = M_ARRAY;
            else if (named(M, "xyl_struct_type")) T.mclass = M_STRUCT;
            else if (named(M, "xyl_probe_type")) T.mclass = M_PROBE;
            else return E_META;
            static const uint32_t need[] = {12, 20, 16, 24, 24, 28};
            // The size of the tag record is its meta type's xyl_type_size.
            const Type &MM = r.types[M.meta];
            if (!named(MM, "xyl_struct_type") || !in_block(M.rec_off, 24))
                return E_META;
            uint32_t msize = rd32(&r, M.rec_off + 16ull);
            if (msize < need[T.mclass] || msize > kMaxRecord || (msize & 3) ||
                !in_block(T.rec_off, msize))
                return E_TAG;
            uint64_t o = T.rec_off;
            uint16_t ref;
            switch (T.mclass) {
            case M_SCALAR:
                T.type_size = rd32(&r, o + 12);
                T.type_align = rd32(&r, o + 16);
                break;
            case M_DERIVED:
                if (!type_ref(rd32(&r, o + 12), true, &ref))
                    return E_TAG;
                T.base = ref == kNone ? kNone : r.dir[ref];
                break;
            case M_ARRAY:
                T.slot_types = abs_target(rd32(&r, o + 12));
                T.header_size = rd32(&r, o + 16);
                if (!type_ref(rd32(&r, o + 20), true, &ref))
                    return E_TAG;
                T.elem = ref == kNone ? kNone : r.dir[ref];
                break;
            case M_STRUCT:
            case M_PROBE:
                T.slot_types = abs_target(rd32(&r, o + 12));
                T.type_size = rd32(&r, o + 16);
                T.slot_names = abs_target(rd32(&r, o + 20));
                if (T.mclass == M_PROBE && rd32(&r, o + 24) != 0) {
                    const char *attrs;
                    if (!string_at(rd32(&r, o + 24), &attrs))
                        return E_TAG;
                }
                break;
            default:
                break;
            }
        }
        return E_OK;
    }

    // Derived chains, properties, kinds and slot metrics of every type.
    int kinds()
    {
        for (uint32_t i = 0; i < ndir; ++i) {
            if (r.dir[i] != i)
                continue;
            Type &T = r.types[i];
            for (uint16_t p : T.props) {
                const Type &P = r.types[p];
                if (named(P, "xyl_tagged")) T.own_props |= P_TAGGED;
                else if (named(P, "xyl_struct")) T.own_props |= P_STRUCT;
                else if (named(P, "xyl_type")) T.own_props |= P_TYPE;
                else if (named(P, "xyl_scalar")) T.own_props |= P_SCALAR;
                else if (named(P, "xyl_array")) T.own_props |= P_ARRAY;
            }
        }
        for (uint32_t i = 0; i < ndir; ++i) {
            if (r.dir[i] != i)
                continue;
            Type &T = r.types[i];
            uint16_t c = uint16_t(i);
            uint8_t props = 0;
            uint32_t steps = 0;
            for (;;) {
                props |= r.types[c].own_props;
                const Type &C = r.types[c];
                if (C.mclass != M_DERIVED || C.base == kNone)
                    break;
                c = C.base;
                if (++steps > ndir)
                    return E_CYCLE;
            }
            T.root = c;
            T.props_all = props;
        }
        for (uint32_t i = 0; i < ndir; ++i) {
            if (r.dir[i] != i)
                continue;
            Type &T = r.types[i];
            const Type &R = r.types[T.root];
            if (R.mclass == M_SCALAR) {
                static const char *const names[] = {
                    "xyl_char", "xyl_int8", "xyl_int16", "xyl_int32", "xyl_uint8",
                    "xyl_uint16", "xyl_uint32", "xyl_int64", "xyl_uint64", "xyl_float32",
                    "xyl_float64"};
                static const uint8_t ks[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
                T.kind = XYL_KIND_SCALAR;
                for (size_t k = 0; k < 11; ++k)
                    if (named(R, names[k]))
                        T.kind = ks[k];
            } else if (R.mclass == M_ARRAY) {
                T.kind = named(R, "xyl_string") ? XYL_KIND_STRING : XYL_KIND_ARRAY;
            } else if (R.own_props & P_TYPE) {
                T.kind = XYL_KIND_TYPE;
            } else if (R.own_props & P_STRUCT) {
                T.kind = XYL_KIND_STRUCT;
            }
            // As a slot type: a reference when tagged anywhere on the chain,
            // else the root scalar's size and alignment.
            if (T.props_all & P_TAGGED) {
                T.width = 4;
                T.align = 4;
                T.vcls = SV_REF;
            } else if (R.mclass == M_SCALAR && R.type_align > 0 && R.type_align <= 8 &&
                       (R.type_size == 1 || R.type_size == 2 || R.type_size == 4 ||
                        R.type_size == 8)) {
                T.width = uint8_t(R.type_size);
                T.align = uint8_t(R.type_align);
                T.vcls = SV_SCALAR;
            }
        }
        return E_OK;
    }

    // Slot tables of the types with slots, laid out as the writer realizes
    // them: each slot at its type's alignment, the size rounded up to 4.
    int slot_tables()
    {
        for (uint32_t i = 0; i < ndir; ++i) {
            if (r.dir[i] != i)
                continue;
            Type &T = r.types[i];
            if (T.mclass != M_ARRAY && T.mclass != M_STRUCT && T.mclass != M_PROBE)
                continue;
            const uint8_t *tp, *np = nullptr;
            uint32_t tlen, nlen = 0;
            if (!array_at(T.slot_types | 0x80000000u, &tp, &tlen) || tlen < 4)
                return E_TAG;
            if (T.slot_names != 0 && !array_at(T.slot_names | 0x80000000u, &np, &nlen))
                return E_TAG;
            SlotTable tab;
            uint32_t off = 0;
            for (uint32_t k = 0; k * 4 + 4 <= tlen; ++k) {
                uint16_t st;
                if (!type_ref(be32(tp + 4 * k), false, &st))
                    return E_TAG;
                st = r.dir[st];
                const Type &S = r.types[st];
                if (S.width == 0)
                    return E_LAYOUT;
                off = (off + S.align - 1) / S.align * S.align;
                Slot s{};
                s.name = S.name;
                if (k * 4 + 4 <= nlen) {
                    uint32_t nw = be32(np + 4 * k);
                    if (nw != 0 && !string_at(nw, &s.name))
                        return E_TAG;
                }
                s.len = uint32_t(std::strlen(s.name));
                s.padded = reinterpret_cast<const char *>(uintptr_t(tab.names.size()));
                tab.names.append(s.name, s.len);
                tab.names.append(8, '\0');
                s.off = off;
                s.type = st;
                s.width = S.width;
                s.cls = S.vcls;
                if (k == 0) {
                    if (S.vcls != SV_REF)
                        return E_LAYOUT;
                    s.cls = SV_TAG;
                }
                off += S.width;
                if (off > kMaxRecord)
                    return E_LAYOUT;
                tab.slots.push_back(s);
            }
            uint32_t size = (off + 3) & ~3u;
            uint32_t declared = T.mclass == M_ARRAY ? T.header_size : T.type_size;
            if (declared < size || declared > kMaxRecord || (declared & 3) != 0)
                return E_LAYOUT;
            uint32_t hsize = 1;
            while (hsize < 2 * tab.slots.size())
                hsize <<= 1;
            tab.hash.assign(hsize, 0);
            tab.mask = hsize - 1;
            for (size_t k = 0; k < tab.slots.size(); ++k) {
                const Slot &s = tab.slots[k];
                uint32_t len;
                uint32_t j = hash_name(s.name, &len) & tab.mask;
                bool dup = false;
                for (; tab.hash[j] != 0; j = (j + 1) & tab.mask) {
                    const Slot &o = tab.slots[tab.hash[j] - 1u];
                    if (o.len == s.len && std::memcmp(o.name, s.name, s.len) == 0) {
                        dup = true;  // the first slot of a name answers to it
                        break;
                    }
                }
                if (!dup)
                    tab.hash[j] = uint16_t(k + 1);
            }
            T.table = int32_t(r.tables.size());
            r.tables.push_back(std::move(tab));
        }
        // Records of every type: fixed size or variable (arrays), slot table
        // of the root type.
        for (uint32_t i = 0; i < ndir; ++i) {
            if (r.dir[i] != i)
                continue;
            Type &T = r.types[i];
            const Type &R = r.types[T.root];
            T.flags |= F_VALID;
            if (R.props_all & P_TYPE)
                T.flags |= F_META;
            if (R.table < 0)
                continue;
            T.table = R.table;
            if (R.mclass == M_ARRAY) {
                T.flags |= F_VAR;
                T.payload = R.header_size;
                if (R.elem != kNone && r.types[R.elem].width != 0) {
                    T.elem = R.elem;
                    T.elem_width = r.types[R.elem].width;
                    T.elem_cls = r.types[R.elem].vcls;
                }
            } else {
                T.rec_size = R.type_size;
                if (T.rec_size < 4)
                    T.rec_size = 0;
            }
        }
        return E_OK;
    }

    int finish()
    {
        r.ntypes = uint32_t(r.types.size());
        r.recinfo.assign(r.dir.size(), RecInfo{});
        for (size_t i = 0; i < r.dir.size(); ++i) {
            uint16_t c = r.dir[i];
            if (c == kNone)
                continue;
            const Type &T = r.types[c];
            RecInfo &ri = r.recinfo[i];
            // A type whose records cannot be sized keeps rec_size 0 without
            // F_VAR: its records read as damaged.
            ri.type = c;
            ri.flags = T.flags;
            ri.kind = T.kind;
            ri.rec_size = uint16_t(T.rec_size);
            ri.payload = uint16_t(T.payload);
        }
        for (SlotTable &tab : r.tables)
            for (Slot &sl : tab.slots)
                sl.padded = tab.names.data() + reinterpret_cast<uintptr_t>(sl.padded);
        for (Type &T : r.types) {
            if (T.table >= 0) {
                T.tabp = &r.tables[size_t(T.table)];
                T.slots = T.tabp->slots.data();
                T.nslots = uint32_t(T.tabp->slots.size());
            }
        }
        uint16_t t = type_of_tag_word(&r, rd32(&r, 4));
        if (t == kNone || r.types[t].rec_size == 0 || r.types[t].rec_size > kUnit - 4)
            return E_HEADER;
        r.fh_type = t;
        // The block headers' type must be a struct type.
        if (r.end > r.dirsize) {
            uint16_t b = type_of_tag_word(&r, rd32(&r, r.dirsize));
            if (b == kNone || r.types[b].rec_size == 0 || r.types[b].rec_size > kBlockHeader)
                return E_BLOCK;
        }
        return E_OK;
    }

    int run()
    {
        int e;
        if ((e = header()) || (e = directory()) || (e = fields()) || (e = kinds()) ||
            (e = slot_tables()) || (e = finish()))
            return e;
        return E_OK;
    }
};

}  // namespace

// ---- Readers ---------------------------------------------------------------

extern "C" int xyl_reader_begin(const void *addr, size_t size, xyl_reader_t *out)
{
    if (out == nullptr)
        return E_ARG;
    *out = nullptr;
    if (addr == nullptr)
        return E_ARG;
    xyl_reader *r = new (std::nothrow) xyl_reader;
    if (r == nullptr)
        return E_READERS;
    r->base = static_cast<const uint8_t *>(addr);
    r->size = size;
    Builder b{*r};
    int e = b.run();
    if (e != E_OK) {
        delete r;
        return e;
    }
    // Slots are taken round-robin, so that a slot comes back only after all
    // others were used: with the few generation bits, handles of an ended
    // reader then stay dead for a long time.
    std::lock_guard<std::mutex> lock(g_readers_lock);
    for (unsigned n = 0; n < kMaxReaders; ++n) {
        unsigned s = g_next_slot;
        g_next_slot = g_next_slot % kMaxReaders + 1;
        ReaderSlot &rs = g_readers[s];
        if (rs.reader.load(std::memory_order_relaxed) != nullptr)
            continue;
        rs.gen = uint8_t((rs.gen + 1) & 3);
        r->slot = s;
        r->prefix = (uint64_t(s) << 52) | (uint64_t(rs.gen) << 50);
        rs.reader.store(r, std::memory_order_release);
        *out = r;
        return E_OK;
    }
    delete r;
    return E_READERS;
}

extern "C" void xyl_reader_end(xyl_reader_t reader)
{
    if (reader == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(g_readers_lock);
        ReaderSlot &rs = g_readers[reader->slot];
        if (rs.reader.load(std::memory_order_relaxed) != reader)
            return;
        rs.reader.store(nullptr, std::memory_order_release);
    }
    delete reader;
}

extern "C" const char *xyl_error_message(int code)
{
    if (code < 0 || code >= E_COUNT)
        return "unknown reader error";
    return kMessages[code];
}

extern "C" unsigned xyl_get_block_count(xyl_reader_t reader)
{
    return reader ? reader->units : 0;
}

extern "C" xyl_handle_t xyl_get_file_header(xyl_reader_t reader)
{
    return reader ? make(reader, C_REC, reader->fh_type, 4) : 0;
}

// ---- Records -----------------------------------------------------------------

namespace {

// xyl_get_next_record of a record of reader r.
inline xyl_handle_t next_of(const xyl_reader *r, xyl_handle_t rec)
{
    uint32_t cls = h_cls(rec);
    if (cls == C_SCALAR)
        return 0;
    uint64_t off = h_off(rec);
    if (off < r->dirsize)
        return first_from(r, r->dirsize);
    if (off >= r->end)
        return 0;
    uint64_t blk = off & ~uint64_t(kUnit - 1);
    uint16_t t = h_type(rec);
    if (t < r->ntypes) {
        uint64_t next = off + record_size(r, cls, t, off);
        if (next > off && next - blk < bytes_valid(r, blk))
            return walk_at(r, next);
    }
    return first_from(r, blk + kUnit);
}

}  // namespace

extern "C" xyl_handle_t xyl_get_next_record(xyl_handle_t rec)
{
    const xyl_reader *r = reader_of(rec);
    return r ? next_of(r, rec) : 0;
}

namespace {

// xyl_get_tag_arg of a record of reader r.
inline xyl_handle_t tag_arg_of(const xyl_reader *r, xyl_handle_t rec)
{
    if (h_cls(rec) != C_REC || h_type(rec) >= r->ntypes)
        return 0;
    uint64_t off = h_off(rec);
    if (off < r->dirsize || off + 4 > r->end)
        return 0;
    uint32_t w = rd32(r, off);
    if ((w & 1) == 0)
        return 0;
    int64_t target = int64_t(off) + int16_t(uint16_t(w & 0xFFFC));
    return target < 0 ? 0 : record_at(r, uint64_t(target));
}

// xyl_get_kind of a handle of reader r.
inline int kind_of(const xyl_reader *r, xyl_handle_t h)
{
    uint16_t t = h_type(h);
    if (t >= r->ntypes)
        return XYL_KIND_NONE;
    if (h_cls(h) == C_TYPE)
        t = r->types[t].meta;
    return r->types[t].kind;
}

}  // namespace

extern "C" int64_t xyl_count_records(xyl_reader_t reader, int kind, int tagged)
{
    if (reader == nullptr)
        return 0;
    const xyl_reader *r = reader;
    int64_t count = 0;
    // Runs of records share a tag argument (the events of one schedule
    // record): whether the last one leads to a sound record is remembered.
    uint64_t last_target = UINT64_MAX;
    bool last_sound = false;
    for (xyl_handle_t h = next_of(r, xyl_get_file_header(reader)); h; h = next_of(r, h)) {
        if (kind_of(r, h) != kind)
            continue;
        if (tagged) {
            // As tag_arg_of.
            if (h_cls(h) != C_REC || h_type(h) >= r->ntypes)
                continue;
            uint64_t off = h_off(h);
            if (off < r->dirsize || off + 4 > r->end)
                continue;
            uint32_t w = rd32(r, off);
            if ((w & 1) == 0)
                continue;
            int64_t target = int64_t(off) + int16_t(uint16_t(w & 0xFFFC));
            if (target < 0)
                continue;
            if (uint64_t(target) != last_target) {
                last_target = uint64_t(target);
                last_sound = record_at(r, last_target) != 0;
            }
            if (!last_sound)
                continue;
        }
        count++;
    }
    return count;
}

extern "C" xyl_handle_t xyl_get_next_record_info(xyl_handle_t rec, int *kind, xyl_handle_t *tag_arg)
{
    const xyl_reader *r = reader_of(rec);
    xyl_handle_t next = r ? next_of(r, rec) : 0;
    *kind = next ? kind_of(r, next) : XYL_KIND_NONE;
    *tag_arg = next ? tag_arg_of(r, next) : 0;
    return next;
}

extern "C" int xyl_get_kind(xyl_handle_t h)
{
    const xyl_reader *r = reader_of(h);
    return r ? kind_of(r, h) : XYL_KIND_NONE;
}

extern "C" const void *xyl_get_raw(xyl_handle_t h)
{
    const xyl_reader *r = reader_of(h);
    if (r == nullptr || h_off(h) >= r->size)
        return nullptr;
    return r->base + h_off(h);
}

extern "C" xyl_handle_t xyl_get_tag_arg(xyl_handle_t rec)
{
    const xyl_reader *r = reader_of(rec);
    return r ? tag_arg_of(r, rec) : 0;
}

extern "C" xyl_handle_t xyl_get_type(xyl_handle_t h)
{
    const xyl_reader *r = reader_of(h);
    uint16_t t = h_type(h);
    if (r == nullptr || t >= r->ntypes)
        return 0;
    if (h_cls(h) == C_TYPE)
        t = r->types[t].meta;
    return type_handle(r, t);
}

extern "C" const char *xyl_get_type_name(xyl_handle_t h)
{
    return xyl_type_get_name(xyl_get_type(h));
}

// ---- Slots -----------------------------------------------------------------

namespace {

// The type whose slot table lays out the record a handle names (for a type
// record: its meta type), or null.
inline const Type *layout_of(const xyl_reader *r, xyl_handle_t h)
{
    uint32_t t = h_type(h);
    uint32_t cls = h_cls(h);
    if (t >= r->ntypes || cls == C_SCALAR)
        return nullptr;
    const Type *T = &r->types[t];
    if (cls == C_TYPE)
        T = &r->types[T->meta];
    return T->tabp ? T : nullptr;
}

}  // namespace

extern "C" xyl_handle_t xyl_get_slot_named(xyl_handle_t h, const char *name)
{
    const xyl_reader *r = reader_of(h);
    if (r == nullptr || name == nullptr)
        return 0;
    const Type *L = layout_of(r, h);
    if (L == nullptr)
        return 0;
    int i = find_slot(*L, name);
    if (i < 0)
        return 0;
    return slot_value(r, h_cls(h), h_type(h), h_off(h), L->slots[i]);
}

extern "C" xyl_handle_t xyl_get_slot_indexed(xyl_handle_t h, int i)
{
    const xyl_reader *r = reader_of(h);
    const Type *L = r ? layout_of(r, h) : nullptr;
    if (L == nullptr || i < 0 || size_t(i) >= L->nslots)
        return 0;
    return slot_value(r, h_cls(h), h_type(h), h_off(h), L->slots[i]);
}

extern "C" int xyl_get_slot_index(xyl_handle_t h, const char *name)
{
    const xyl_reader *r = reader_of(h);
    const Type *L = r ? layout_of(r, h) : nullptr;
    if (L == nullptr || name == nullptr)
        return -1;
    return find_slot(*L, name);
}

extern "C" int xyl_get_slot_count(xyl_handle_t h)
{
    const xyl_reader *r = reader_of(h);
    const Type *L = r ? layout_of(r, h) : nullptr;
    return L ? int(L->nslots) : 0;
}

extern "C" const char *xyl_get_slot_name(xyl_handle_t h, int i)
{
    const xyl_reader *r = reader_of(h);
    const Type *L = r ? layout_of(r, h) : nullptr;
    if (L == nullptr || i < 0 || size_t(i) >= L->nslots)
        return nullptr;
    return L->slots[i].name;
}

// ---- Arrays and strings ------------------------------------------------------

namespace {

// The array record a handle names: its type and payload bounds.
bool array_of(xyl_handle_t h, const xyl_reader **rp, const Type **tp, uint64_t *payload,
              uint32_t *len)
{
    const xyl_reader *r = reader_of(h);
    if (r == nullptr || h_cls(h) != C_REC || h_type(h) >= r->ntypes)
        return false;
    const Type &T = r->types[h_type(h)];
    uint64_t off = h_off(h);
    if (!(T.flags & F_VAR) || off < r->dirsize || off + 8 > r->end)
        return false;
    uint64_t blk = off & ~uint64_t(kUnit - 1);
    uint32_t sz = rd32(r, off + 4);
    if (sz < T.payload || sz > bytes_valid(r, blk) - (off - blk))
        return false;
    *rp = r;
    *tp = &T;
    *payload = off + T.payload;
    *len = sz - T.payload;
    return true;
}

}  // namespace

extern "C" int xyl_get_element_count(xyl_handle_t array)
{
    const xyl_reader *r;
    const Type *T;
    uint64_t p;
    uint32_t len;
    if (!array_of(array, &r, &T, &p, &len) || T->elem_width == 0)
        return 0;
    if (T->kind == XYL_KIND_STRING)
        return int(strnlen(reinterpret_cast<const char *>(r->base + p), len));
    return int(len / T->elem_width);
}

extern "C" xyl_handle_t xyl_get_element(xyl_handle_t array, int i)
{
    const xyl_reader *r;
    const Type *T;
    uint64_t p;
    uint32_t len;
    if (i < 0 || !array_of(array, &r, &T, &p, &len) || T->elem_width == 0 ||
        uint64_t(i) >= len / T->elem_width)
        return 0;
    uint64_t at = p + uint64_t(i) * T->elem_width;
    if (T->elem_cls == SV_SCALAR)
        return make(r, C_SCALAR, T->elem, at);
    return resolve(r, at, rd32(r, at));
}

extern "C" const char *xyl_get_chars(xyl_handle_t string)
{
    const xyl_reader *r;
    const Type *T;
    uint64_t p;
    uint32_t len;
    if (!array_of(string, &r, &T, &p, &len) || T->kind != XYL_KIND_STRING ||
        std::memchr(r->base + p, 0, len) == nullptr)
        return nullptr;
    return reinterpret_cast<const char *>(r->base + p);
}

// ---- Scalars -----------------------------------------------------------------

extern "C" char xyl_get_char(xyl_handle_t h) { return char(scalar_int(scalar_of(h))); }
extern "C" int8_t xyl_get_int8(xyl_handle_t h) { return int8_t(scalar_int(scalar_of(h))); }
extern "C" int16_t xyl_get_int16(xyl_handle_t h) { return int16_t(scalar_int(scalar_of(h))); }
namespace {

// The getters of the common widths first try the value of their own width:
// the bits of a scalar handle whose type is an integer of Width bytes, read
// as they are; false for any other.
template <unsigned Width> bool own_width_bits(xyl_handle_t h, uint64_t &bits)
{
    static_assert(Width == 4 || Width == 8, "the common widths");
    const xyl_reader *r = reader_of(h);
    if (r == nullptr || h_cls(h) != C_SCALAR || h_type(h) >= r->ntypes)
        return false;
    const Type &T = r->types[h_type(h)];
    uint64_t off = h_off(h);
    if (T.width != Width || T.kind == (Width == 4 ? XYL_KIND_FLOAT32 : XYL_KIND_FLOAT64) ||
        off + Width > r->size)
        return false;
    bits = Width == 4 ? be32(r->base + off) : be64(r->base + off);
    return true;
}

}  // namespace

extern "C" int32_t xyl_get_int32(xyl_handle_t h)
{
    uint64_t bits;
    if (own_width_bits<4>(h, bits))
        return int32_t(uint32_t(bits));
    return int32_t(scalar_int(scalar_of(h)));
}

extern "C" int64_t xyl_get_int64(xyl_handle_t h)
{
    uint64_t bits;
    if (own_width_bits<8>(h, bits))
        return int64_t(bits);
    return int64_t(scalar_int(scalar_of(h)));
}

extern "C" float xyl_get_float32(xyl_handle_t h)
{
    Scalar s = scalar_of(h);
    if (s.kind == XYL_KIND_FLOAT32) {
        uint32_t b = uint32_t(s.bits);
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    }
    double d = scalar_double(s);
    if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
        return d > 0 ? std::numeric_limits<float>::infinity()
                     : -std::numeric_limits<float>::infinity();
    return s.kind ? float(d) : 0.0f;
}

extern "C" double xyl_get_float64(xyl_handle_t h)
{
    Scalar s = scalar_of(h);
    return s.kind ? scalar_double(s) : 0.0;
}

extern "C" int xyl_is_record(xyl_handle_t h)
{
    return reader_of(h) != nullptr && h_cls(h) != C_SCALAR;
}

extern "C" int xyl_is_scalar(xyl_handle_t h)
{
    return reader_of(h) != nullptr && h_cls(h) == C_SCALAR;
}

extern "C" int xyl_is_type(xyl_handle_t h)
{
    return reader_of(h) != nullptr && h_cls(h) == C_TYPE;
}

// ---- Types -------------------------------------------------------------------

namespace {

const Type *type_rec(xyl_handle_t h, const xyl_reader **rp)
{
    const xyl_reader *r = reader_of(h);
    if (r == nullptr || h_cls(h) != C_TYPE || h_type(h) >= r->ntypes)
        return nullptr;
    *rp = r;
    return &r->types[h_type(h)];
}

}  // namespace

extern "C" const char *xyl_type_get_name(xyl_handle_t type)
{
    const xyl_reader *r;
    const Type *T = type_rec(type, &r);
    return T ? T->name : nullptr;
}

extern "C" xyl_handle_t xyl_type_get_base(xyl_handle_t type)
{
    const xyl_reader *r;
    const Type *T = type_rec(type, &r);
    if (T == nullptr || T->mclass != M_DERIVED || T->base == kNone)
        return 0;
    return type_handle(r, T->base);
}

extern "C" int xyl_type_get_kind(xyl_handle_t type)
{
    const xyl_reader *r;
    const Type *T = type_rec(type, &r);
    return T ? int(T->kind) : 0;
}

extern "C" xyl_handle_t xyl_type_get_property(xyl_handle_t type, const char *property)
{
    const xyl_reader *r;
    const Type *T = type_rec(type, &r);
    if (T == nullptr || property == nullptr)
        return 0;
    uint16_t c = h_type(type);
    for (size_t steps = 0; steps <= r->types.size(); ++steps) {
        const Type &C = r->types[c];
        if (std::strcmp(C.name, property) == 0)
            return type_handle(r, c);
        for (uint16_t p : C.props)
            if (std::strcmp(r->types[p].name, property) == 0)
                return type_handle(r, p);
        if (C.mclass != M_DERIVED || C.base == kNone)
            break;
        c = C.base;
    }
    return 0;
}

extern "C" int xyl_get_slot_offset(xyl_handle_t h, int i)
{
    const xyl_reader *r = reader_of(h);
    const Type *L = r ? layout_of(r, h) : nullptr;
    if (L == nullptr || i < 0 || size_t(i) >= L->nslots)
        return -1;
    return int(L->slots[i].off);
}
