#!/usr/bin/env python3
"""Checks a merged trace file written by xylmerge, through the independent
decoder (xyldecode.py) only.

    output_check.py [--expect KEY=VALUE ...] [--merge-time N] [--summary] MERGED

What a merged file must show:
  - the attributes string "merge; merge_time N" and the xyl_merge_info record
    are the first records, in the tag pass;
  - total_probes is the number of probe types, total_events the number of
    event records, every vid lies in 1 to total_threads;
  - probe types with equal attribute strings appear once;
  - every event's schedule record is a schedule record with a vid; its
    time_base plus the event's time_delta is the event's time, and the times
    never go back in file order;
  - a schedule record is reused exactly while it can serve: same thread,
    vid, lwpid and cpu, offset within -32767..32766 and delta below 2^32; a
    new one is written right behind its event otherwise;
  - stack-symbol arrays hold at most 64 names of the form name+0xHEX.

--expect total_events=N (and total_probes, total_threads, first_time,
last_time, schedules, events_reused, ...) compares the figures that the check computes; with
--summary they are printed as KEY=VALUE lines. Exit status 0 when every
check holds, 1 otherwise (each failure is printed).
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xyldecode  # noqa: E402

SCHED_TYPES = ("xyl_kernel_schedule",)


class Checker:
    def __init__(self, path):
        self.f = xyldecode.parse(path)
        self.by_off = {r.off: r for r in self.f.records}
        self.failures = []
        self.first_time = None
        self.figures = {}

    def fail(self, msg):
        if len(self.failures) < 50:
            self.failures.append(msg)

    def target(self, value):
        if isinstance(value, dict) and value.get("mode") in ("rel", "abs"):
            return self.by_off.get(value["target"])
        return None

    def is_sched_type(self, name):
        t = self.f.type_named(name)
        return t is not None and any(n == "vid" for n in t.slot_names) and \
            self.f.meta_name(t) == "xyl_struct_type"

    def check(self, merge_time=None):
        f = self.f
        for e in f.errors:
            self.fail("decoder: " + e)
        recs = f.records
        if len(recs) < 2:
            self.fail("fewer than two records")
            return
        attrs, info = recs[0], recs[1]
        if attrs.type != "xyl_trace_attrs" or not attrs.tag_pass:
            self.fail("first record is %s, not the xyl_trace_attrs string" % attrs.type)
        else:
            m = re.fullmatch(r"merge; merge_time (-?\d+)", attrs.string or "")
            if not m:
                self.fail("attributes string %r" % attrs.string)
            else:
                self.figures["merge_time"] = int(m.group(1))
                if merge_time is not None and int(m.group(1)) != merge_time:
                    self.fail("merge_time %s, expected %d" % (m.group(1), merge_time))
        if info.type != "xyl_merge_info" or not info.tag_pass:
            self.fail("second record is %s, not xyl_merge_info" % info.type)
            return
        totals = {k: info.slots.get(k) for k in ("total_probes", "total_threads", "total_events")}
        self.figures.update(totals)

        probe_types = [t for t in f.types.values() if f.meta_name(t) == "xyl_probe_type"]
        self.figures["probe_types"] = len(probe_types)
        if totals["total_probes"] != len(probe_types):
            self.fail("total_probes %s but %d probe types" % (totals["total_probes"],
                                                             len(probe_types)))
        seen_attrs = {}
        for t in probe_types:
            key = (t.name, t.attrs) if t.attrs == "keys thread synthetic" else t.attrs
            if key in seen_attrs:
                self.fail("probe types %s and %s share the attribute string %r"
                          % (seen_attrs[key], t.name, t.attrs))
            seen_attrs[key] = t.name

        events = [r for r in recs if r.form == "packed"]
        self.figures["events"] = len(events)
        if totals["total_events"] != len(events):
            self.fail("total_events %s but %d event records" % (totals["total_events"],
                                                               len(events)))
        self.check_events(events, totals["total_threads"] or 0)

    def check_events(self, events, total_threads):
        last_time = None
        last_sched = {}      # thread key -> schedule record
        schedules = set()
        reused = 0
        merged_vids = set()
        for r in events:
            if r.tag_pass:
                self.fail("event at %d in a tag-pass block" % r.off)
            s = self.by_off.get(r.off + r.sched)
            if s is None or not self.is_sched_type(s.type):
                self.fail("event at %d: offset %d names no schedule record" % (r.off, r.sched))
                continue
            if not -32767 <= r.sched <= 32766:
                self.fail("event at %d: schedule offset %d" % (r.off, r.sched))
            delta = r.slots.get("time_delta")
            base = s.slots.get("time_base")
            if delta is None or base is None:
                self.fail("event at %d: no time_delta or time_base" % r.off)
                continue
            t = base + delta
            if last_time is None:
                self.first_time = t
            if last_time is not None and t < last_time:
                self.fail("event at %d: time %d before %d" % (r.off, t, last_time))
            last_time = t
            vid = s.slots.get("vid")
            if not isinstance(vid, int) or not 1 <= vid <= total_threads:
                self.fail("event at %d: vid %s outside 1..%d" % (r.off, vid, total_threads))
            merged_vids.add(vid)
            key = (s.type, s.slots.get("tid"), s.slots.get("pid"))
            ident = (vid, s.slots.get("lwpid"), s.slots.get("cpuid"))
            prev = last_sched.get(key)
            could_serve = (prev is not None and
                           (prev.slots.get("vid"), prev.slots.get("lwpid"),
                            prev.slots.get("cpuid")) == ident and
                           -32767 <= prev.off - r.off <= 32766 and
                           0 <= t - prev.slots["time_base"] <= 0xFFFFFFFF)
            if r.sched > 0:
                schedules.add(s.off)
                if delta != 0 or base != t:
                    self.fail("event at %d: new schedule with delta %d" % (r.off, delta))
                if could_serve:
                    self.fail("event at %d: new schedule record although the one at %d "
                              "could serve (offset %d, delta %d)"
                              % (r.off, prev.off, prev.off - r.off, t - prev.slots["time_base"]))
                last_sched[key] = s
            else:
                reused += 1
                if prev is None or prev.off != s.off:
                    self.fail("event at %d reuses the schedule at %d, not its thread's last"
                              % (r.off, s.off))
                last_sched[key] = s
            for name, stype, _, v in r.slot_list:
                if name == "stack_symbols" and v and v.get("mode") == "rel":
                    self.check_stack(r, self.target(v))
        if events:
            self.figures["first_time"] = self.first_time
            self.figures["last_time"] = last_time
        self.figures["schedules"] = len(schedules)
        self.figures["events_reused"] = reused
        self.figures["vids_seen"] = len(merged_vids)

    def check_stack(self, r, arr):
        if arr is None or arr.elements is None:
            self.fail("event at %d: stack_symbols names no array" % r.off)
            return
        if len(arr.elements) > 64:
            self.fail("event at %d: %d stack symbols" % (r.off, len(arr.elements)))
        for el in arr.elements:
            s = self.target(el)
            if s is None or s.string is None or not re.fullmatch(r".{0,70}\+0x[0-9a-f]+",
                                                                   s.string):
                self.fail("event at %d: stack symbol %r" % (r.off, s and s.string))
        self.figures["stack_arrays"] = self.figures.get("stack_arrays", 0) + 1


def main(argv):
    expect = {}
    merge_time = None
    summary = False
    args = argv[1:]
    path = None
    while args:
        a = args.pop(0)
        if a == "--expect":
            k, v = args.pop(0).split("=", 1)
            expect[k] = int(v)
        elif a == "--merge-time":
            merge_time = int(args.pop(0))
        elif a == "--summary":
            summary = True
        else:
            path = a
    if path is None:
        print("usage: output_check.py [--expect K=V] [--merge-time N] [--summary] MERGED",
              file=sys.stderr)
        return 2
    try:
        c = Checker(path)
        c.check(merge_time)
    except xyldecode.DecodeError as e:
        print("FAIL decode: %s" % e)
        return 1
    for k, v in expect.items():
        if c.figures.get(k) != v:
            c.fail("%s is %s, expected %d" % (k, c.figures.get(k), v))
    if summary:
        for k in sorted(c.figures):
            print("%s=%s" % (k, c.figures[k]))
    for msg in c.failures:
        print("FAIL " + msg)
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
