#!/usr/bin/env python3
"""Independent decoder of XYL trace files, for checking written files.

Reads a file byte by byte from the file layout (header block, directory,
blocks, records, tag records, arrays, strings, references), without any of
the project's own code, and prints what it finds.

Command line:
    xyldecode.py [--json] [--no-records] FILE

Exit status 0 when the file decoded without complaint, 1 when it has
"error" lines (or cannot be read), 2 on a usage error. --no-records stops
after the block headers.

Line-oriented output (one fact per line, fields as key=value):
    header magic=0x58594c00 tag=0x8000028a file_version=1 ...
    dir index=0 id=512 word=0x80000400 target=1024
    type id=528 name=xyl_int8 meta=xyl_scalar_type off=1092 props=xyl_scalar,xyl_inline size=1 align=1
    block unit=2 off=1024 tag=0x8000028c generation=0xffffffff bytes_valid=500 A_lock=0 B_lock=0 next_block=0
    record off=1040 size=20 unit=2 word=0x8000029c form=tag type=xyl_scalar_type
    record off=2064 size=16 unit=4 word=0x02ad0011 form=packed type=ev sched=16 sched_target=2080
    slot rec=2064 name=time_delta type=xyl_uint32 at=2068 value=5
    slot rec=2100 name=s type=xyl_string at=2108 value=ref:0x00000004->2112
    elements rec=1060 type=xyl_properties self_size=16 count=2 values=ref:0x80000208->520,ref:0x80000200->512
    string rec=1052 type=xyl_name self_size=20 value="xyl_int8"
    ref rec=1040 slot=xyl_name at=1044 word=0x80000420 mode=abs target=1056
    error ...

Importable:
    import xyldecode
    f = xyldecode.parse("out.xyl")
    f.header["block_count"], f.directory[i].id, f.types[id].name,
    f.type_named("xyl_int8"), f.blocks[i].generation, f.records (all records
    in file order), f.records_of("my_probe"), f.record_at(offset),
    f.base_of(type), f.meta_name(type), rec.slots (name -> value),
    rec.refs, rec.string, rec.elements, rec.sched_target (packed events),
    decode_tag_word(word).

Tag words: a normal tag word is the type's id OR 0x80000002 (bit 31 and
bit 1 set, bit 0 clear). A packed event word is ((id OR 1) << 16) |
(offset & 0xfffc) | 1 (bit 0 set, bit 1 clear): id is bits 16..31 without
bit 16, offset the signed 16-bit distance from the event record to its
schedule record.
"""

import json
import struct
import sys

UNIT = 512
HEADER_FIELDS = ["magic", "tag", "file_version", "file_header_size",
                 "file_logical_size", "block_header_size", "block_size",
                 "directory_size", "block_count"]

SCALARS = {
    # name: (struct format, width)
    "xyl_char": (">B", 1), "xyl_int8": (">b", 1), "xyl_uint8": (">B", 1),
    "xyl_int16": (">h", 2), "xyl_uint16": (">H", 2),
    "xyl_int32": (">i", 4), "xyl_uint32": (">I", 4),
    "xyl_int64": (">q", 8), "xyl_uint64": (">Q", 8),
    "xyl_float32": (">f", 4), "xyl_float64": (">d", 8),
}


class DecodeError(Exception):
    pass


def decode_tag_word(word):
    """Returns (form, type id, schedule offset or None).

    form is "tag" for a normal tag word, "packed" for an event word with a
    schedule offset, "bad" for anything else."""
    if word & 3 == 1:
        tid = (word >> 16) & 0xFFFC
        off = word & 0xFFFC
        if off >= 0x8000:
            off -= 0x10000
        return "packed", tid, off
    if word & 0x80000003 == 0x80000002:
        return "tag", word & 0x7FFFFFFC, None
    return "bad", None, None


class Type:
    """One tag record, decoded."""

    def __init__(self, tid):
        self.id = tid
        self.off = 0
        self.name = None
        self.meta = None          # meta type id
        self.props = []           # property type ids
        self.size = None          # xyl_type_size or xyl_header_size
        self.align = None
        self.base = None          # derived base id
        self.element = None       # array element id
        self.slot_types = []      # ids
        self.slot_names = []      # names or None
        self.has_slot_names = False
        self.attrs = None
        self.layout = []          # [(name, type id, offset)] computed here

    def to_json(self, f):
        return {
            "id": self.id, "off": self.off, "name": self.name,
            "meta": f.type_name(self.meta),
            "props": [f.type_name(p) for p in self.props],
            "size": self.size, "align": self.align,
            "base": f.type_name(self.base) if self.base else None,
            "element": f.type_name(self.element) if self.element else None,
            "slot_types": [f.type_name(s) for s in self.slot_types],
            "slot_names": self.slot_names if self.has_slot_names else None,
            "attrs": self.attrs,
            "layout": [[n, f.type_name(t), o] for n, t, o in self.layout],
        }


class Block:
    def __init__(self, unit):
        self.unit = unit
        self.off = unit * UNIT
        self.tag = 0
        self.generation = 0
        self.bytes_valid = 0
        self.A_lock = 0
        self.B_lock = 0
        self.next_block = 0
        self.tail_zero = True     # bytes behind bytes_valid all zero
        self.records = []

    def to_json(self):
        return {k: getattr(self, k) for k in
                ("unit", "off", "tag", "generation", "bytes_valid", "A_lock",
                 "B_lock", "next_block", "tail_zero")} | {
                     "records": [r.off for r in self.records]}


class Record:
    def __init__(self, off, unit):
        self.off = off
        self.unit = unit
        self.size = 0
        self.word = 0
        self.form = None
        self.type_id = None
        self.type = None          # type name
        self.sched = None         # packed: signed offset to the schedule
        self.tag_pass = False
        self.slots = {}           # slot name -> decoded value
        self.slot_list = []       # [(name, type name, abs offset, value)]
        self.refs = []            # [dict]
        self.string = None        # string records: the characters
        self.elements = None      # other arrays: element values
        self.self_size = None

    def to_json(self):
        return {k: getattr(self, k) for k in
                ("off", "unit", "size", "word", "form", "type_id", "type",
                 "sched", "tag_pass", "string", "elements", "self_size",
                 "refs")} | {"slots": [[n, t, a, v] for n, t, a, v in self.slot_list]}


class XylFile:
    def __init__(self, data):
        self.data = data
        self.header = {}
        self.directory = []       # list of DirEntry
        self.types = {}           # id -> Type
        self.blocks = []
        self.records = []
        self.errors = []
        self._by_off = None       # record_at's index: offset -> record

    # ---- helpers
    def u32(self, off):
        if off < 0 or off + 4 > len(self.data):
            raise DecodeError("read of 4 bytes at %d outside the file" % off)
        return struct.unpack_from(">I", self.data, off)[0]

    def u16(self, off):
        if off < 0 or off + 2 > len(self.data):
            raise DecodeError("read of 2 bytes at %d outside the file" % off)
        return struct.unpack_from(">H", self.data, off)[0]

    def type_name(self, tid):
        if tid is None:
            return None
        t = self.types.get(tid)
        return t.name if t else "#%d" % tid

    def type_named(self, name):
        for t in self.types.values():
            if t.name == name:
                return t
        return None

    def types_named(self, name):
        return [t for t in self.types.values() if t.name == name]

    def records_of(self, name):
        return [r for r in self.records if r.type == name]

    def record_at(self, off):
        """The record that starts at file offset off, or None."""
        if self._by_off is None or len(self._by_off) != len(self.records):
            self._by_off = {r.off: r for r in self.records}
        return self._by_off.get(off)

    def meta_name(self, t):
        return self.type_name(t.meta)

    # ---- type properties, computed from the tag records alone
    def is_derived(self, t):
        return self.meta_name(t) == "xyl_derived_type"

    def base_of(self, t):
        seen = 0
        while t is not None and self.is_derived(t) and t.base:
            t = self.types.get(t.base)
            seen += 1
            if seen > 70000:
                raise DecodeError("base chain loops")
        return t

    def has_prop(self, t, name):
        seen = 0
        while t is not None:
            if any(self.type_name(p) == name for p in t.props):
                return True
            if not self.is_derived(t) or not t.base:
                return False
            t = self.types.get(t.base)
            seen += 1
            if seen > 70000:
                return False
        return False

    def refsize(self, t):
        if self.has_prop(t, "xyl_tagged"):
            return 4
        if self.is_derived(t):
            b = self.base_of(t)
            return 0 if b is None or self.is_derived(b) else self.refsize(b)
        return t.size or 0

    def alignment(self, t):
        if self.has_prop(t, "xyl_tagged"):
            return 4
        if self.is_derived(t):
            b = self.base_of(t)
            return 0 if b is None or self.is_derived(b) else self.alignment(b)
        return t.align or 0

    def kind_of(self, t):
        """'ref', a scalar name, or None."""
        if t is None:
            return None
        if self.has_prop(t, "xyl_tagged"):
            return "ref"
        b = self.base_of(t)
        if b is not None and self.meta_name(b) == "xyl_scalar_type":
            return b.name
        return None

    def compute_layout(self, t):
        off = 0
        t.layout = []
        for st, name in zip(t.slot_types, t.slot_names or [None] * len(t.slot_types)):
            stype = self.types.get(st)
            if stype is None:
                raise DecodeError("type %s: slot type %d unknown" % (t.name, st))
            a = self.alignment(stype)
            sz = self.refsize(stype)
            if a <= 0 or sz <= 0:
                raise DecodeError("type %s: slot type %s without size" % (t.name, stype.name))
            off = (off + a - 1) // a * a
            t.layout.append((name if name is not None else stype.name, st, off))
            off += sz
        return (off + 3) // 4 * 4

    # ---- references
    def resolve(self, word, slot_abs, tag_pass):
        """(mode, target) of a reference word at file offset slot_abs."""
        dirsize = self.header.get("directory_size", 0)
        if word == 0:
            return "none", None
        if word & 0x80000000 and UNIT <= (word & 0x7FFFFFFF) < dirsize:
            return "type", word & 0x7FFFFFFF
        if tag_pass:
            if not word & 0x80000000:
                return "bad", None
            return "abs", word & 0x7FFFFFFF
        return "rel", (slot_abs + word) & 0xFFFFFFFF

    def abs_target(self, word):
        if not word & 0x80000000:
            raise DecodeError("tag-pass reference 0x%08x without the absolute bit" % word)
        return word & 0x7FFFFFFF

    def read_array(self, off):
        """(tag word, self size, payload bytes) of an array record."""
        word = self.u32(off)
        size = self.u32(off + 4)
        if size < 8 or off + size > len(self.data):
            raise DecodeError("array at %d: bad self size %d" % (off, size))
        return word, size, self.data[off + 8:off + size]

    def read_string(self, off):
        _, _, payload = self.read_array(off)
        end = payload.find(b"\0")
        if end < 0:
            raise DecodeError("string at %d without NUL" % off)
        return payload[:end].decode("latin-1")

    def read_id_array(self, word):
        if word == 0:
            return []
        _, _, payload = self.read_array(self.abs_target(word))
        out = []
        for i in range(0, len(payload) - len(payload) % 4, 4):
            w = struct.unpack_from(">I", payload, i)[0]
            out.append(w & 0x7FFFFFFF)
        return out

    # ---- the passes of parsing
    def parse_header(self):
        if len(self.data) < UNIT:
            raise DecodeError("file shorter than its header block")
        for i, name in enumerate(HEADER_FIELDS):
            self.header[name] = self.u32(4 * i)
        if self.header["magic"] != 0x58594C00:
            raise DecodeError("bad magic 0x%08x" % self.header["magic"])
        self.header["tail_zero"] = not any(self.data[36:UNIT])

    def parse_directory(self):
        dirsize = self.header["directory_size"]
        for i in range((dirsize - UNIT) // 4):
            word = self.u32(UNIT + 4 * i)
            if word == 0:
                # the words behind the last entry stay zero
                if any(self.data[UNIT + 4 * i:dirsize]):
                    self.errors.append("directory: non-zero word after the last entry")
                break
            self.directory.append(DirEntry(i, UNIT + 4 * i, word))

    def parse_types(self):
        for e in self.directory:
            t = Type(e.id)
            t.off = e.target
            self.types[e.id] = t
        for e in self.directory:
            t = self.types[e.id]
            off = t.off
            form, meta, _ = decode_tag_word(self.u32(off))
            if form != "tag":
                raise DecodeError("tag record at %d: bad tag word" % off)
            t.meta = meta
            t.name = self.read_string(self.abs_target(self.u32(off + 4)))
            t.props = self.read_id_array(self.u32(off + 8))
        for t in self.types.values():
            off = t.off
            m = self.meta_name(t)
            if m == "xyl_type":
                pass
            elif m == "xyl_scalar_type":
                t.size = self.u32(off + 12)
                t.align = self.u32(off + 16)
            elif m == "xyl_derived_type":
                w = self.u32(off + 12)
                t.base = (w & 0x7FFFFFFF) if w else None
            elif m == "xyl_array_type":
                t.slot_types = self.read_id_array(self.u32(off + 12))
                t.size = self.u32(off + 16)
                w = self.u32(off + 20)
                t.element = (w & 0x7FFFFFFF) if w else None
            elif m in ("xyl_struct_type", "xyl_probe_type"):
                t.slot_types = self.read_id_array(self.u32(off + 12))
                t.size = self.u32(off + 16)
                w = self.u32(off + 20)
                t.has_slot_names = w != 0
                if w:
                    _, _, payload = self.read_array(self.abs_target(w))
                    for i in range(0, len(payload) - len(payload) % 4, 4):
                        sw = struct.unpack_from(">I", payload, i)[0]
                        t.slot_names.append(self.read_string(self.abs_target(sw)) if sw else None)
                else:
                    t.slot_names = [None] * len(t.slot_types)
                if m == "xyl_probe_type":
                    w = self.u32(off + 24)
                    t.attrs = self.read_string(self.abs_target(w)) if w else None
            else:
                raise DecodeError("type %s: unknown meta type %s" % (t.name, m))
        for t in self.types.values():
            if t.slot_types and self.meta_name(t) in ("xyl_struct_type", "xyl_probe_type",
                                                      "xyl_array_type"):
                size = self.compute_layout(t)
                if self.meta_name(t) != "xyl_array_type" and size != t.size:
                    self.errors.append("type %s: slots take %d bytes, type size %d"
                                       % (t.name, size, t.size))

    def record_size(self, t, off):
        b = self.base_of(t)
        m = self.meta_name(b) if b is not None else None
        if m == "xyl_array_type":
            return self.u32(off + 4)
        if m in ("xyl_struct_type", "xyl_probe_type"):
            return t.size
        raise DecodeError("record at %d of type %s (meta %s) has no size" % (off, t.name, m))

    def parse_blocks(self, with_records=True):
        first = self.header["directory_size"] // UNIT
        nunits = len(self.data) // UNIT
        for unit in range(first, nunits):
            b = Block(unit)
            base = unit * UNIT
            b.tag = self.u32(base)
            b.generation = self.u32(base + 4)
            b.bytes_valid = self.u16(base + 8)
            b.A_lock = self.data[base + 10]
            b.B_lock = self.data[base + 11]
            b.next_block = self.u32(base + 12)
            if b.bytes_valid < 16 or b.bytes_valid > UNIT:
                self.errors.append("block %d: bytes_valid %d" % (unit, b.bytes_valid))
                self.blocks.append(b)
                continue
            b.tail_zero = not any(self.data[base + b.bytes_valid:base + UNIT])
            self.blocks.append(b)
            if not with_records:
                continue
            pos = 16
            while pos < b.bytes_valid:
                r = Record(base + pos, unit)
                r.tag_pass = b.generation == 0xFFFFFFFF
                r.word = self.u32(r.off)
                r.form, r.type_id, r.sched = decode_tag_word(r.word)
                t = self.types.get(r.type_id) if r.type_id is not None else None
                if t is None:
                    self.errors.append("record at %d: tag word 0x%08x names no type"
                                       % (r.off, r.word))
                    break
                r.type = t.name
                r.size = self.record_size(t, r.off)
                if r.size < 4 or r.size % 4 or pos + r.size > b.bytes_valid:
                    self.errors.append("record at %d: size %d does not fit its block"
                                       % (r.off, r.size))
                    break
                self.decode_record(r, t)
                b.records.append(r)
                self.records.append(r)
                pos += r.size

    def scalar_value(self, name, off):
        fmt, width = SCALARS[name]
        return struct.unpack_from(fmt, self.data, off)[0], width

    def decode_value(self, r, name, stype, at):
        kind = self.kind_of(stype)
        if kind == "ref":
            word = self.u32(at)
            mode, target = self.resolve(word, at, r.tag_pass)
            ref = {"rec": r.off, "slot": name, "at": at, "word": word,
                   "mode": mode, "target": target}
            if mode == "type":
                ref["type"] = self.type_name(target)
            r.refs.append(ref)
            return {"ref": word, "mode": mode, "target": target}
        if kind in SCALARS:
            return self.scalar_value(kind, at)[0]
        return None

    def decode_record(self, r, t):
        t = self.base_of(t)
        m = self.meta_name(t)
        if m == "xyl_array_type":
            r.self_size = self.u32(r.off + 4)
            payload = self.data[r.off + 8:r.off + r.size]
            elt = self.types.get(t.element) if t.element else None
            if t.name == "xyl_string":
                end = payload.find(b"\0")
                r.string = payload[:end if end >= 0 else len(payload)].decode("latin-1")
                return
            r.elements = []
            if elt is None:
                return
            w = self.refsize(elt)
            kind = self.kind_of(elt)
            if w <= 0:
                return
            # padding behind the elements cannot be told from elements of
            # zero; the element count is what the payload holds
            for i in range(len(payload) // w):
                r.elements.append(self.decode_value(r, "[%d]" % i, elt, r.off + 8 + i * w)
                                  if kind else None)
            return
        for idx, (name, st, off) in enumerate(t.layout):
            if idx == 0:
                continue  # the tag word
            stype = self.types.get(st)
            v = self.decode_value(r, name, stype, r.off + off)
            r.slots[name] = v
            r.slot_list.append((name, stype.name, r.off + off, v))
        if r.form == "packed":
            r.sched_target = r.off + r.sched

    def parse(self, with_records=True):
        self.parse_header()
        self.parse_directory()
        self.parse_types()
        self.parse_blocks(with_records)
        return self

    def to_json(self):
        return {
            "header": self.header,
            "directory": [e.to_json() for e in self.directory],
            "types": [self.types[e.id].to_json(self) for e in self.directory],
            "blocks": [b.to_json() for b in self.blocks],
            "records": [r.to_json() for r in self.records],
            "errors": self.errors,
        }


class DirEntry:
    def __init__(self, index, off, word):
        self.index = index
        self.id = off
        self.word = word
        self.target = word & 0x7FFFFFFF

    def to_json(self):
        return {"index": self.index, "id": self.id, "word": self.word, "target": self.target}


def parse(source, with_records=True):
    """Parses a file path or a bytes object into an XylFile; without
    records only the header, directory, types and block headers."""
    if isinstance(source, (bytes, bytearray)):
        data = bytes(source)
    else:
        with open(source, "rb") as fh:
            data = fh.read()
    return XylFile(data).parse(with_records)


def fmt_value(v):
    if isinstance(v, dict):
        s = "ref:0x%08x" % v["ref"]
        if v["target"] is not None:
            s += "->%d" % v["target"]
        return s
    if isinstance(v, float):
        return repr(v)
    return str(v)


def print_text(f, out, with_records=True):
    h = f.header
    out.write("header " + " ".join(
        ("%s=0x%08x" % (k, h[k])) if k in ("magic", "tag") else "%s=%d" % (k, h[k])
        for k in HEADER_FIELDS) + " tail_zero=%d\n" % h["tail_zero"])
    for e in f.directory:
        out.write("dir index=%d id=%d word=0x%08x target=%d\n" % (e.index, e.id, e.word, e.target))
    for e in f.directory:
        t = f.types[e.id]
        parts = ["type id=%d name=%s meta=%s off=%d props=%s" % (
            t.id, t.name, f.meta_name(t), t.off, ",".join(f.type_name(p) for p in t.props))]
        m = f.meta_name(t)
        if m == "xyl_scalar_type":
            parts.append("size=%d align=%d" % (t.size, t.align))
        elif m == "xyl_derived_type":
            parts.append("base=%s" % (f.type_name(t.base) if t.base else "-"))
        elif m == "xyl_array_type":
            parts.append("header_size=%d element=%s slot_types=%s" % (
                t.size, f.type_name(t.element) if t.element else "-",
                ",".join(f.type_name(s) for s in t.slot_types)))
        elif m in ("xyl_struct_type", "xyl_probe_type"):
            parts.append("size=%d slot_types=%s" % (
                t.size, ",".join(f.type_name(s) for s in t.slot_types)))
            if t.has_slot_names:
                parts.append("slot_names=%s" % ",".join(
                    n if n is not None else "-" for n in t.slot_names))
            else:
                parts.append("slot_names=0")
            if t.layout:
                parts.append("layout=%s" % ",".join("%s@%d" % (n, o) for n, _, o in t.layout))
            if m == "xyl_probe_type":
                parts.append("attrs=%s" % json.dumps(t.attrs))
        out.write(" ".join(parts) + "\n")
    for b in f.blocks:
        out.write("block unit=%d off=%d tag=0x%08x generation=0x%08x bytes_valid=%d "
                  "A_lock=%d B_lock=%d next_block=%d tail_zero=%d records=%d\n" % (
                      b.unit, b.off, b.tag, b.generation, b.bytes_valid, b.A_lock,
                      b.B_lock, b.next_block, b.tail_zero, len(b.records)))
        if not with_records:
            continue
        for r in b.records:
            line = "record off=%d size=%d unit=%d word=0x%08x form=%s type=%s" % (
                r.off, r.size, r.unit, r.word, r.form, r.type)
            if r.form == "packed":
                line += " sched=%d sched_target=%d" % (r.sched, r.off + r.sched)
            out.write(line + "\n")
            if r.string is not None:
                out.write("string rec=%d type=%s self_size=%d value=%s\n" % (
                    r.off, r.type, r.self_size, json.dumps(r.string)))
            if r.elements is not None:
                out.write("elements rec=%d type=%s self_size=%d count=%d values=%s\n" % (
                    r.off, r.type, r.self_size, len(r.elements),
                    ",".join(fmt_value(v) for v in r.elements)))
            for name, tname, at, v in r.slot_list:
                out.write("slot rec=%d name=%s type=%s at=%d value=%s\n" % (
                    r.off, name, tname, at, fmt_value(v)))
            for ref in r.refs:
                line = "ref rec=%d slot=%s at=%d word=0x%08x mode=%s" % (
                    ref["rec"], ref["slot"], ref["at"], ref["word"], ref["mode"])
                if ref["target"] is not None:
                    line += " target=%d" % ref["target"]
                if "type" in ref:
                    line += " type=%s" % ref["type"]
                out.write(line + "\n")
    for e in f.errors:
        out.write("error %s\n" % e)


def main(argv):
    args = argv[1:]
    as_json = "--json" in args
    with_records = "--no-records" not in args
    paths = [a for a in args if not a.startswith("--")]
    if len(paths) != 1:
        sys.stderr.write("usage: xyldecode.py [--json] [--no-records] FILE\n")
        return 2
    try:
        f = parse(paths[0], with_records)
    except (OSError, DecodeError) as e:
        sys.stderr.write("xyldecode: %s: %s\n" % (paths[0], e))
        return 1
    if as_json:
        json.dump(f.to_json(), sys.stdout, indent=1)
        sys.stdout.write("\n")
    else:
        print_text(f, sys.stdout, with_records)
    return 1 if f.errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
