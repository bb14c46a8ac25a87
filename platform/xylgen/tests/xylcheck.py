#!/usr/bin/env python3
"""Independent checker of per-process XYL trace files, for xylgen's tests.

Reads a generator manifest and checks every file it names, byte by byte,
without the project's reader (the files are decoded by the independent
decoder cmd/xylmerge/tests/xyldecode.py):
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
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "cmd", "xylmerge", "tests"))
import xyldecode  # noqa: E402

BLOCK = 512
SCHED_TYPES = ("xyl_kernel_schedule", "xyl_user_schedule")


class Fault(Exception):
    pass


def be32(b, o):
    return struct.unpack_from(">I", b, o)[0]


def sbe32(b, o):
    return struct.unpack_from(">i", b, o)[0]


def decode(path):
    """The file decoded by xyldecode, and held to what xylgen writes: the
    header fields, a directory of absolute entries, blocks with the block
    header tag, generation 0 or all ones and zero tails, references of
    events to string and array records inside the file. Raises Fault."""
    def fail(msg):
        raise Fault("%s: %s" % (path, msg))

    try:
        f = xyldecode.parse(path)
    except (xyldecode.DecodeError, struct.error) as e:
        fail(str(e))
    if f.errors:
        fail(f.errors[0])
    b, h = f.data, f.header
    if (h["file_version"], h["file_header_size"], h["block_header_size"],
            h["block_size"]) != (1, 36, 16, 512):
        fail("bad header fields")
    dirsize, count = h["directory_size"], h["block_count"]
    if dirsize % BLOCK or dirsize <= BLOCK:
        fail("bad directory size %d" % dirsize)
    if count * BLOCK != len(b):
        fail("block_count %d but %d bytes" % (count, len(b)))
    k = 0
    while (1 << k) < count:
        k += 1
    if h["file_logical_size"] != 9 + k:
        fail("file_logical_size %d, expected %d" % (h["file_logical_size"], 9 + k))
    if any(b[40:512]):
        fail("header tail not zero")
    for e in f.directory:
        if not e.word & 0x80000000:
            fail("directory entry %d not absolute" % e.index)
    block_hdr = f.type_named("xyl_block_header")
    for blk in f.blocks:
        if block_hdr is None or blk.tag != (block_hdr.id | 0x80000002):
            fail("block %d: bad header tag" % blk.unit)
        if blk.generation not in (0, 0xFFFFFFFF):
            fail("block %d: bad header" % blk.unit)
        if not blk.tail_zero:
            fail("block %d: tail not zero" % blk.unit)
    for r in f.records:
        if r.form != "packed":
            continue
        for ref in r.refs:
            if ref["mode"] == "none":
                continue
            t = f.record_at(ref["target"]) if ref["mode"] == "rel" else None
            base = f.base_of(f.types[t.type_id]) if t is not None else None
            if (ref["word"] & 0x80000000 or base is None
                    or f.meta_name(base) != "xyl_array_type"):
                fail("record %d slot %s: bad reference %d" % (r.off, ref["slot"], sbe32(b, ref["at"])))
            if base.name == "xyl_string" and b.find(b"\0", t.off + 8, t.off + t.size) < 0:
                fail("string at %d without NUL" % t.off)
    return f


def summarize(path):
    f = decode(path)
    s = {
        "events": 0, "kernel_sched": 0, "user_sched": 0, "strings": 0, "arrays": 0,
        "probe_events": {}, "threads": set(), "steps_back": 0, "times": [],
        "probes": {}, "records": 0,
    }
    for tid, t in f.types.items():
        if f.meta_name(t) == "xyl_probe_type":
            s["probes"][tid] = (t.name, t.attrs)
    last = None
    for r in f.records:
        s["records"] += 1
        t = f.types[r.type_id]
        if r.tag_pass:
            continue
        if r.form == "packed":
            if f.meta_name(t) != "xyl_probe_type":
                raise Fault("%s: event at %d: type %s is not a probe" % (path, r.off, t.name))
            sched = f.record_at(r.sched_target)
            if sched is None or sched.form != "tag" or sched.type not in SCHED_TYPES:
                raise Fault("%s: event at %d: schedule offset %d does not reach a schedule record"
                            % (path, r.off, r.sched))
            sv, ev = sched.slots, r.slots
            tm = sv["time_base"] + ev["time_delta"]
            kernel = sched.type == "xyl_kernel_schedule"
            s["threads"].add((kernel, sv["tid"], sv["pid"]))
            if last is not None and tm < last:
                s["steps_back"] += 1
            last = tm
            s["events"] += 1
            s["probe_events"][t.name] = s["probe_events"].get(t.name, 0) + 1
            other = None
            if t.name == "thread_state":
                other = (ev["state"], ev.get("tid", sv["tid"]) != sv["tid"], ev.get("tid"))
            s["times"].append((tm, other))
        elif t.name == "xyl_kernel_schedule":
            s["kernel_sched"] += 1
        elif t.name == "xyl_user_schedule":
            s["user_sched"] += 1
        elif f.meta_name(f.base_of(t)) == "xyl_array_type":
            if f.base_of(t).name == "xyl_string":
                s["strings"] += 1
            else:
                s["arrays"] += 1
        else:
            raise Fault("%s: data record at %d of type %s" % (path, r.off, t.name))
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
