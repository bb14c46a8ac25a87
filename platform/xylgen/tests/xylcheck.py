#!/usr/bin/env python3
"""Independent decoder of per-process XYL trace files, for xylgen's tests.

Reads a generator manifest and checks every file it names, byte by byte,
without the project's reader:
  - the header block, directory and blocks (generations, bytes_valid, zero
    tails), every tag record and every record of the data pass;
  - event records: packed tag word, schedule offset, time delta, references
    to strings and arrays inside the file;
  - event counts per probe, schedule, string and array records, threads and
    time order against the manifest;
  - the trace list file and the clock file, and the merged times the
    manifest states (clock correction replayed as the merge command does).

Usage: xylcheck.py MANIFEST            check, print "ok" or the faults
       xylcheck.py --dump FILE         print the decoded summary of one file
Exit status 0 when everything holds.
"""
import json
import struct
import sys

BLOCK = 512


class Fault(Exception):
    pass


def be32(b, o):
    return struct.unpack_from(">I", b, o)[0]


def sbe32(b, o):
    return struct.unpack_from(">i", b, o)[0]


class XylFile:
    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.b = f.read()
        self.types = {}
        self.parse_header()
        self.parse_types()

    def fail(self, msg):
        raise Fault("%s: %s" % (self.path, msg))

    def parse_header(self):
        b = self.b
        if len(b) < BLOCK:
            self.fail("shorter than a header block")
        if be32(b, 0) != 0x58594C00:
            self.fail("bad magic")
        (tagw, ver, hsize, lsize, bhsize, bsize, dirsize, count) = struct.unpack_from(">8I", b, 4)
        if ver != 1 or hsize != 36 or bhsize != 16 or bsize != 512:
            self.fail("bad header fields")
        if dirsize % BLOCK or dirsize <= BLOCK:
            self.fail("bad directory size %d" % dirsize)
        if count * BLOCK != len(b):
            self.fail("block_count %d but %d bytes" % (count, len(b)))
        k = 0
        while (1 << k) < count:
            k += 1
        if lsize != 9 + k:
            self.fail("file_logical_size %d, expected %d" % (lsize, 9 + k))
        if any(b[40:512]):
            self.fail("header tail not zero")
        self.dirsize = dirsize
        self.block_count = count
        self.dir = {}
        for i in range((dirsize - 512) // 4):
            w = be32(b, 512 + 4 * i)
            if w == 0:
                break
            if not w & 0x80000000:
                self.fail("directory entry %d not absolute" % i)
            self.dir[512 + 4 * i] = w & 0x7FFFFFFF
        self.header_tag = tagw & 0xFFFF

    def string_at(self, off):
        b = self.b
        size = be32(b, off + 4)
        if size < 9 or off + size > len(b):
            self.fail("bad string record at %d" % off)
        raw = b[off + 8 : off + size]
        end = raw.find(b"\0")
        if end < 0:
            self.fail("string at %d without NUL" % off)
        return raw[:end].decode("latin-1")

    def abs_ref(self, w):
        if w == 0:
            return None
        if not w & 0x80000000:
            self.fail("tag-pass reference 0x%x not absolute" % w)
        return w & 0x7FFFFFFF

    def array_words(self, off):
        size = be32(self.b, off + 4)
        return [be32(self.b, off + 8 + 4 * i) for i in range((size - 8) // 4)]

    def parse_types(self):
        # Every directory entry is a tag record: meta tag word, name, properties.
        b = self.b
        raw = {}
        for tid, off in self.dir.items():
            w = be32(b, off)
            if w & 0x80000003 != 0x80000002:
                self.fail("tag record %d: bad tag word" % tid)
            raw[tid] = (off, w & 0xFFFC)
        for tid, (off, meta) in raw.items():
            name = self.string_at(self.abs_ref(be32(b, off + 4)))
            props = [x & 0x7FFFFFFF for x in self.array_words(self.abs_ref(be32(b, off + 8)))]
            self.types[tid] = {"name": name, "meta": meta, "props": props, "off": off}
        for tid, t in self.types.items():
            meta = self.types[t["meta"]]["name"]
            t["meta_name"] = meta
            off = t["off"]
            if meta == "xyl_scalar_type":
                t["size"] = be32(b, off + 12)
                t["align"] = be32(b, off + 16)
            elif meta == "xyl_derived_type":
                t["base"] = be32(b, off + 12) & 0x7FFFFFFF
            elif meta == "xyl_array_type":
                t["element"] = be32(b, off + 20) & 0x7FFFFFFF
            elif meta in ("xyl_struct_type", "xyl_probe_type"):
                t["slot_types"] = [x & 0x7FFFFFFF for x in self.array_words(self.abs_ref(be32(b, off + 12)))]
                t["size"] = be32(b, off + 16)
                names = self.abs_ref(be32(b, off + 20))
                t["slot_names"] = (
                    [self.string_at(x & 0x7FFFFFFF) if x else None for x in self.array_words(names)]
                    if names
                    else [None] * len(t["slot_types"])
                )
                if meta == "xyl_probe_type":
                    t["attrs"] = self.string_at(self.abs_ref(be32(b, off + 24)))
        for t in self.types.values():
            if "slot_types" in t:
                t["slots"] = self.layout(t)

    def base(self, tid):
        t = self.types[tid]
        while t["meta_name"] == "xyl_derived_type" and t.get("base"):
            t = self.types[t["base"]]
        return t

    def name_id(self, name):
        for tid, t in self.types.items():
            if t["name"] == name:
                return tid
        return None

    def has_prop(self, tid, prop):
        pid = self.name_id(prop)
        t = self.types[tid]
        if pid in t["props"]:
            return True
        if t["meta_name"] == "xyl_derived_type" and t.get("base"):
            return self.has_prop(t["base"], prop)
        return False

    def refsize(self, tid):
        if self.has_prop(tid, "xyl_tagged"):
            return 4
        t = self.types[tid]
        if t["meta_name"] == "xyl_derived_type" and t.get("base"):
            return self.refsize(t["base"])
        return t.get("size", 0)

    def align(self, tid):
        if self.has_prop(tid, "xyl_tagged"):
            return 4
        t = self.types[tid]
        if t["meta_name"] == "xyl_derived_type" and t.get("base"):
            return self.align(t["base"])
        return t.get("align", 0)

    def layout(self, t):
        off = 0
        slots = []
        for st, name in zip(t["slot_types"], t["slot_names"]):
            a = self.align(st)
            off = (off + a - 1) // a * a
            base = self.base(st)
            slots.append((name, st, off, base["name"], base["meta_name"]))
            off += self.refsize(st)
        if (off + 3) // 4 * 4 != t["size"]:
            self.fail("type %s: size %d, slots give %d" % (t["name"], t["size"], off))
        return slots

    def value(self, rec, slot):
        name, st, off, bname, bmeta = slot
        b = self.b
        o = rec + off
        if bmeta == "xyl_array_type":
            w = sbe32(b, o)
            if w == 0:
                return None
            target = o + w
            if w < 0 or target + 8 > len(b):
                self.fail("record %d slot %s: bad reference %d" % (rec, name, w))
            elem = self.types[self.base(st)["element"]]["name"]
            size = be32(b, target + 4)
            if bname == "xyl_string" or elem == "xyl_char":
                return self.string_at(target)
            eid = self.base(st)["element"]
            if self.base(eid)["meta_name"] == "xyl_array_type":
                # Elements are references to strings (names).
                refs = [(target + 8 + 4 * i, sbe32(b, target + 8 + 4 * i)) for i in range((size - 8) // 4)]
                return [self.string_at(o + w) if w else None for o, w in refs]
            fmt = {"xyl_uint32": ">I", "xyl_int32": ">i", "xyl_uint64": ">Q", "xyl_int64": ">q"}.get(elem)
            if fmt is None:
                self.fail("record %d slot %s: array of %s" % (rec, name, elem))
            w = struct.calcsize(fmt)
            return [struct.unpack_from(fmt, b, target + 8 + w * i)[0] for i in range((size - 8) // w)]
        fmt = {
            "xyl_char": ">c", "xyl_int8": ">b", "xyl_uint8": ">B", "xyl_int16": ">h",
            "xyl_uint16": ">H", "xyl_int32": ">i", "xyl_uint32": ">I", "xyl_int64": ">q",
            "xyl_uint64": ">Q", "xyl_float32": ">f", "xyl_float64": ">d",
        }[bname]
        return struct.unpack_from(fmt, b, o)[0]

    def walk(self):
        """Yields (offset, type id, packed schedule offset or None, generation)."""
        b = self.b
        block_hdr = self.name_id("xyl_block_header")
        for n in range(self.dirsize // BLOCK, self.block_count):
            base = n * BLOCK
            w = be32(b, base)
            if w != (block_hdr | 0x80000002):
                self.fail("block %d: bad header tag" % n)
            gen = be32(b, base + 4)
            valid = struct.unpack_from(">H", b, base + 8)[0]
            if valid < 16 or valid > 512 or gen not in (0, 0xFFFFFFFF):
                self.fail("block %d: bad header" % n)
            if any(b[base + valid : base + BLOCK]):
                self.fail("block %d: tail not zero" % n)
            off = base + 16
            while off < base + valid:
                w = be32(b, off)
                if w & 1:
                    tid = (w >> 16) & 0xFFFE
                    rel = w & 0xFFFC
                    if rel >= 0x8000:
                        rel -= 0x10000
                    packed = rel
                elif w & 0x80000003 == 0x80000002:
                    tid = w & 0xFFFC
                    packed = None
                else:
                    self.fail("record at %d: bad tag word 0x%x" % (off, w))
                if tid not in self.types:
                    self.fail("record at %d: unknown type %d" % (off, tid))
                t = self.base(tid)
                meta = t["meta_name"]
                if meta == "xyl_array_type":
                    size = be32(b, off + 4)
                elif "size" in t and meta in ("xyl_struct_type", "xyl_probe_type"):
                    size = t["size"]
                else:
                    size = self.types[t["meta"]]["size"]
                if size < 4 or size % 4 or off + size > base + valid:
                    self.fail("record at %d: size %d does not fit" % (off, size))
                yield off, tid, packed, gen
                off += size


def summarize(path):
    f = XylFile(path)
    s = {
        "events": 0, "kernel_sched": 0, "user_sched": 0, "strings": 0, "arrays": 0,
        "probe_events": {}, "threads": set(), "steps_back": 0, "times": [],
        "probes": {}, "records": 0,
    }
    for tid, t in f.types.items():
        if t["meta_name"] == "xyl_probe_type":
            s["probes"][tid] = (t["name"], t["attrs"])
    sched_types = {}
    for tid, t in f.types.items():
        if t["name"] in ("xyl_kernel_schedule", "xyl_user_schedule"):
            sched_types[tid] = t
    last = None
    for off, tid, packed, gen in f.walk():
        s["records"] += 1
        t = f.types[tid]
        if gen == 0xFFFFFFFF:
            continue
        if packed is not None:
            if t["meta_name"] != "xyl_probe_type":
                f.fail("event at %d: type %s is not a probe" % (off, t["name"]))
            sched = off + packed
            stid = be32(f.b, sched) & 0xFFFC
            if stid not in sched_types:
                f.fail("event at %d: schedule offset %d does not reach a schedule record" % (off, packed))
            st = f.types[stid]
            sv = {sl[0]: f.value(sched, sl) for sl in st["slots"][1:]}
            ev = {sl[0]: f.value(off, sl) for sl in t["slots"][1:]}
            tm = sv["time_base"] + ev["time_delta"]
            kernel = st["name"] == "xyl_kernel_schedule"
            s["threads"].add((kernel, sv["tid"], sv["pid"]))
            if last is not None and tm < last:
                s["steps_back"] += 1
            last = tm
            s["events"] += 1
            s["probe_events"][t["name"]] = s["probe_events"].get(t["name"], 0) + 1
            other = None
            if t["name"] == "thread_state":
                other = (ev["state"], ev.get("tid", sv["tid"]) != sv["tid"], ev.get("tid"))
            s["times"].append((tm, other))
        elif t["name"] == "xyl_kernel_schedule":
            s["kernel_sched"] += 1
        elif t["name"] == "xyl_user_schedule":
            s["user_sched"] += 1
        elif f.base(tid)["meta_name"] == "xyl_array_type":
            if f.base(tid)["name"] == "xyl_string":
                s["strings"] += 1
            else:
                s["arrays"] += 1
        else:
            f.fail("data record at %d of type %s" % (off, t["name"]))
    return s


class Clock:
    """The clock file and the merge command's correction."""

    def __init__(self, path, ranks):
        with open(path, "rb") as fh:
            b = fh.read()
        if be32(b, 0) != 0xDEADBEEF:
            raise Fault("%s: bad magic" % path)
        p = sbe32(b, 4)
        if p != ranks:
            raise Fault("%s: %d ranks, expected %d" % (path, p, ranks))
        start = 8 + 36 * p
        width = 8 * (p + 1)
        self.rows = []
        for o in range(start, len(b) - width + 1, width):
            self.rows.append(struct.unpack_from(">%dd" % (p + 1), b, o))
        if (len(b) - start) % width:
            raise Fault("%s: partial row" % path)

    def adjust_file(self, rank, times):
        cur = 0
        out = []
        for t in times:
            ts = float(t) * 1e-9
            res = 0.0
            while True:
                row = self.rows[cur]
                if row[0] + row[rank + 1] >= ts:
                    res = self.rows[cur - 1][rank + 1] if cur > 0 else row[rank + 1]
                    break
                if cur == len(self.rows) - 1:
                    res = row[rank + 1]
                    break
                cur += 1
            out.append(t - int(res * 1e9))
        return out


def check(manifest_path):
    with open(manifest_path) as fh:
        m = json.load(fh)
    faults = []

    def expect(what, got, want):
        if got != want:
            faults.append("%s: %r, manifest says %r" % (what, got, want))

    ranks = m["ranks"]
    hosts = [h["name"] for h in m["hosts"]]
    # The list file.
    with open(m["list_file"]) as fh:
        lines = fh.read().split("\n")
    expect("list marker", lines[0], "Hix HPC Vardo")
    expect("list count", lines[1], "%d files" % len(ranks))
    entries = {}
    for line in lines[2 : 2 + len(ranks)]:
        r, h, p = line.split(" ")
        entries[int(r)] = (h, p)
    for r in ranks:
        expect("list entry of rank %d" % r["rank"], entries.get(r["rank"]), (r["host"], r["path"]))
    tail = [x for x in lines[2 + len(ranks) :] if x]
    if m["clock_file"]:
        expect("clockfile line", tail, ["clockfile " + m["clock_file"]])
    else:
        expect("lines after the entries", tail, [])
    clock = Clock(m["clock_file"], len(ranks)) if m["clock_file"] else None
    if clock:
        expect("clock rows", len(clock.rows), m["clock_rows"])
    correct = clock is not None and len(set(hosts)) > 1

    tot_events = 0
    merged = []
    attrs = set()
    summaries = {}
    for r in ranks:
        if r["kind"] == "trace":
            try:
                summaries[r["rank"]] = summarize(r["file"])
            except Fault as e:
                faults.append(str(e))
    # A thread_state copy moves to the first kernel thread of its ktid in the
    # whole job; with none the merge drops it.
    ktids = set()
    for s in summaries.values():
        ktids.update(tid for kernel, tid, pid in s["threads"] if kernel)
    for r in ranks:
        with open(r["file"], "rb") as fh:
            data = fh.read()
        expect("bytes of rank %d" % r["rank"], len(data), r["bytes"])
        if r["kind"] == "empty":
            expect("empty file of rank %d" % r["rank"], len(data), 0)
            continue
        if r["kind"] == "zero":
            expect("zero file of rank %d" % r["rank"], data.count(0), len(data))
            continue
        if r["rank"] not in summaries:
            continue
        s = summaries[r["rank"]]
        name = "rank %d" % r["rank"]
        expect(name + " events", s["events"], r["events"])
        expect(name + " kernel schedule records", s["kernel_sched"], r["kernel_schedule_records"])
        expect(name + " user schedule records", s["user_sched"], r["user_schedule_records"])
        expect(name + " strings", s["strings"], r["strings"])
        expect(name + " arrays", s["arrays"], r["arrays"])
        expect(name + " probe types", len(s["probes"]), r["probes"])
        expect(name + " probe events", s["probe_events"], {k: v for k, v in r["probe_events"].items() if v})
        expect(name + " threads", len(s["threads"]), r["threads"])
        expect(name + " steps back", s["steps_back"], 1 if r["lost_events"] else 0)
        attrs.update(s["probes"].values())
        times = [t for t, _ in s["times"]]
        if times:
            expect(name + " first", times[0], r["first_ns"])
            expect(name + " last", times[-1], r["last_ns"])
            expect(name + " min", min(times), r["min_ns"])
            expect(name + " max", max(times), r["max_ns"])
            adj = clock.adjust_file(r["rank"], times) if correct and r["rank"] != 0 else times
            mt = []
            ghosts = 0
            for a, (_, other) in zip(adj, s["times"]):
                if other and other[1] and other[0] in (0, 1):
                    if other[2] not in ktids:
                        ghosts += 1
                        continue
                    a = int(float(a) + 1.0)
                mt.append(a)
            expect(name + " ghosts", ghosts, r["thread_state_ghost"])
            expect(name + " merged events", len(mt), r["merged_events"])
            if mt:
                expect(name + " merged min", min(mt), r["merged_min_ns"])
                expect(name + " merged max", max(mt), r["merged_max_ns"])
            merged += mt
            split = [o[0] for _, o in s["times"] if o and o[1] and o[2] in ktids]
            expect(name + " split", sum(1 for x in split if x in (0, 1)), r["thread_state_split"])
            expect(name + " runnable", sum(1 for x in split if x == 8), r["thread_state_runnable"])
            expect(name + " odd", sum(1 for x in split if x not in (0, 1, 8)), r["thread_state_odd"])
        tot_events += s["events"]
    tot = m["total"]
    expect("total events", tot_events, tot["events"])
    expect("merged events", len(merged), tot["merged_events"])
    expect("distinct probes", len(attrs), tot["distinct_probes"])
    if merged:
        expect("merged min", min(merged), tot["merged_min_ns"])
        expect("merged max", max(merged), tot["merged_max_ns"])
    return faults


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--dump":
        s = summarize(sys.argv[2])
        s["threads"] = sorted(s["threads"])
        s["times"] = len(s["times"])
        s["probes"] = sorted(s["probes"].values())
        print(json.dumps(s, indent=1, sort_keys=True))
        return 0
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    try:
        faults = check(sys.argv[1])
    except Fault as e:
        faults = [str(e)]
    for x in faults:
        print(x)
    if not faults:
        print("ok")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
