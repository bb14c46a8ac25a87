// xyldump: prints an XYL file through the reader, record by record: the
// file header, then every record in file order with its type, kind and the
// name and value of each slot. Strings, arrays and structs that slots refer
// to are printed in place, down to a depth limit.
//
//   xyldump [-n records] [-d depth] file...
//
// Exit status 0 when every file was read, 1 when a file cannot be opened or
// the reader refuses it ("xyldump: <file>: <message>"), 2 on a usage error.
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "xyl.h"

namespace {

// Walks a mapped trace file from its header record onward and prints a block of text per record.
// main parses the options and calls dump_file for each path; dump_file maps the file, begins a
// reader and passes the records in turn to print_record, which builds the text in a string that
// then goes to stdout. print_value picks the form of a value and, through print_elements and
// print_struct, recurses into arrays and structs with depth raised by one per level. The depth
// limit also ends the recursion when records refer back to each other.
constexpr int kMaxElements = 16;

struct Options {
    // A negative value means no limit; main refuses negative arguments to -n, so this marker comes
    // from the default alone.
    long long max_records = -1;
    // With 3, a struct in a record's slot (depth 1) and a struct inside that one (depth 2) are
    // written out, while one a level further down (depth 3) shows as {...}.
    int depth = 3;
};

void print_value(std::string &out, xyl_handle_t v, int depth, const Options &opt);

// Derived from the distance between two raw addresses: the file header itself gives 4, and a
// record 0x20 bytes after it gives 0x24. The result is 0 when either address is null.
uint32_t offset_of(xyl_reader_t reader, xyl_handle_t h)
{
    const uint8_t *base = static_cast<const uint8_t *>(xyl_get_raw(xyl_get_file_header(reader)));
    const uint8_t *p = static_cast<const uint8_t *>(xyl_get_raw(h));
    return base && p ? uint32_t(p - base + 4) : 0;
}

void append(std::string &out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void append(std::string &out, const char *fmt, ...)
{
    // One call adds at most 255 characters, since vsnprintf cuts the rest. Text of unbounded
    // length, such as string records, therefore goes through append_quoted, which adds it
    // character by character.
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    out += buf;
}

// Stops at the first NUL; a null s gives just the two quotes. The quote character in use is
// escaped and the other one is not, so "it's" keeps its apostrophe inside double quotes.
void append_quoted(std::string &out, const char *s, char quote)
{
    out += quote;
    for (; s && *s; ++s) {
        // Without the unsigned type a byte above 127 could be negative and print as a long octal
        // number; byte 0xE9 must come out as \351.
        unsigned char c = static_cast<unsigned char>(*s);
        if (c == '\\' || c == static_cast<unsigned char>(quote))
            append(out, "\\%c", c);
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 32 || c >= 127)
            append(out, "\\%03o", c);
        else
            out += char(c);
    }
    out += quote;
}

void print_scalar(std::string &out, xyl_handle_t v)
{
    switch (xyl_get_kind(v)) {
    case XYL_KIND_CHAR: {
        char s[2] = {xyl_get_char(v), 0};
        // A zero character would end the string before append_quoted saw it, so it is written out
        // here.
        if (s[0] == 0)
            out += "'\\000'";
        else
            append_quoted(out, s, '\'');
        break;
    }
    case XYL_KIND_INT8: append(out, "%d", xyl_get_int8(v)); break;
    case XYL_KIND_INT16: append(out, "%d", xyl_get_int16(v)); break;
    case XYL_KIND_INT32: append(out, "%d", xyl_get_int32(v)); break;
    // The getter returns a signed type, so the cast back to the same width restores the value: 200
    // arrives as -56 and becomes 200 again. Casting straight to unsigned would print 4294967240.
    case XYL_KIND_UINT8: append(out, "%u", unsigned(uint8_t(xyl_get_int8(v)))); break;
    case XYL_KIND_UINT16: append(out, "%u", unsigned(uint16_t(xyl_get_int16(v)))); break;
    case XYL_KIND_UINT32:
        // The property lookup follows base types, so a type derived from "xyl_opaque" prints in
        // hex as well.
        if (xyl_type_get_property(xyl_get_type(v), "xyl_opaque"))
            append(out, "0x%x", uint32_t(xyl_get_int32(v)));
        else
            append(out, "%u", uint32_t(xyl_get_int32(v)));
        break;
    case XYL_KIND_INT64: append(out, "%" PRId64, xyl_get_int64(v)); break;
    case XYL_KIND_UINT64: append(out, "%" PRIu64, uint64_t(xyl_get_int64(v))); break;
    case XYL_KIND_FLOAT32: append(out, "%g", double(xyl_get_float32(v))); break;
    case XYL_KIND_FLOAT64: append(out, "%g", xyl_get_float64(v)); break;
    default: append(out, "<scalar 0x%" PRIx64 ">", uint64_t(xyl_get_int64(v))); break;
    }
}

void print_elements(std::string &out, xyl_handle_t a, int depth, const Options &opt)
{
    int n = xyl_get_element_count(a);
    out += "[";
    // An array of 20 elements prints the first 16 and then ", ... (20 elements)"; one of exactly
    // 16 prints without the tail.
    for (int i = 0; i < n && i < kMaxElements; ++i) {
        if (i)
            out += ", ";
        print_value(out, xyl_get_element(a, i), depth + 1, opt);
    }
    if (n > kMaxElements)
        append(out, ", ... (%d elements)", n);
    out += "]";
}

// The slots of a struct (or any record) in braces, the tag slot left out.
void print_struct(std::string &out, xyl_handle_t s, int depth, const Options &opt)
{
    out += "{";
    int n = xyl_get_slot_count(s);
    for (int i = 1; i < n; ++i) {
        append(out, "%s%s: ", i > 1 ? ", " : "", xyl_get_slot_name(s, i));
        print_value(out, xyl_get_slot_indexed(s, i), depth + 1, opt);
    }
    out += "}";
}

void print_value(std::string &out, xyl_handle_t v, int depth, const Options &opt)
{
    if (v == 0) {
        out += "null";
        return;
    }
    // Scalars must be handled before the switch: its cases name record kinds, and a scalar would
    // otherwise fall to the default and lose its value.
    if (xyl_is_scalar(v)) {
        print_scalar(out, v);
        return;
    }
    switch (xyl_get_kind(v)) {
    case XYL_KIND_STRING:
        append_quoted(out, xyl_get_chars(v), '"');
        break;
    case XYL_KIND_TYPE:
        // A type record shows as its name alone, so printing never descends into its slots and
        // needs no depth check here.
        append(out, "type %s", xyl_is_type(v) ? xyl_type_get_name(v) : "?");
        break;
    case XYL_KIND_ARRAY:
        // The check comes before descending, so with -d 0 an array record shows as [...]. Strings
        // are leaves and print whatever the depth.
        if (depth >= opt.depth)
            out += "[...]";
        else
            print_elements(out, v, depth, opt);
        break;
    case XYL_KIND_STRUCT:
        if (depth >= opt.depth)
            out += "{...}";
        else
            print_struct(out, v, depth, opt);
        break;
    default: {
        const char *tn = xyl_get_type_name(v);
        append(out, "<%s kind %d>", tn ? tn : "?", xyl_get_kind(v));
        break;
    }
    }
}

const char *kind_word(int kind)
{
    switch (kind) {
    case XYL_KIND_ARRAY: return "array";
    case XYL_KIND_STRING: return "string";
    case XYL_KIND_STRUCT: return "struct";
    case XYL_KIND_TYPE: return "type";
    case XYL_KIND_NONE: return "damaged";
    default: return "scalar";
    }
}

void print_record(std::string &out, xyl_reader_t reader, xyl_handle_t rec, const Options &opt)
{
    int kind = xyl_get_kind(rec);
    const char *tn = xyl_get_type_name(rec);
    append(out, "@0x%08x %s %s", offset_of(reader, rec), kind_word(kind), tn ? tn : "?");
    // A damaged record has no slots to list, but dump_file can still step from it to the next
    // record.
    if (kind == XYL_KIND_NONE) {
        out += " (cannot be read)\n";
        return;
    }
    if (kind == XYL_KIND_TYPE && xyl_is_type(rec))
        append(out, " %s", xyl_type_get_name(rec));
    // These records are their own value and go on the heading line, starting at depth 0, so their
    // elements are at depth 1 like the slots of other records.
    if (kind == XYL_KIND_STRING || kind == XYL_KIND_ARRAY) {
        out += " ";
        print_value(out, rec, 0, opt);
        out += "\n";
        return;
    }
    xyl_handle_t arg = xyl_get_tag_arg(rec);
    if (arg)
        append(out, " (schedule @0x%08x)", offset_of(reader, arg));
    out += "\n";
    int n = xyl_get_slot_count(rec);
    for (int i = 1; i < n; ++i) {
        append(out, "    %s: ", xyl_get_slot_name(rec, i));
        print_value(out, xyl_get_slot_indexed(rec, i), 1, opt);
        out += "\n";
    }
}

int dump_file(const char *path, const Options &opt)
{
    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        fprintf(stderr, "xyldump: %s: %s\n", path, strerror(errno));
        return 1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        fprintf(stderr, "xyldump: %s: %s\n", path, strerror(errno));
        close(fd);
        return 1;
    }
    size_t size = size_t(st.st_size);
    // mmap refuses a length of 0, so an empty file is not mapped; the reader gets an empty buffer
    // and size 0 and decides on it.
    void *map = size ? mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : nullptr;
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (size && map == MAP_FAILED) {
        fprintf(stderr, "xyldump: %s: %s\n", path, strerror(errno));
        return 1;
    }
    xyl_reader_t reader;
    int rc = xyl_reader_begin(size ? map : "", size, &reader);
    if (rc != 0) {
        fprintf(stderr, "xyldump: %s: %s\n", path, xyl_error_message(rc));
        if (size)
            munmap(map, size);
        return 1;
    }
    printf("file %s: %u blocks\n", path, xyl_get_block_count(reader));
    std::string out;
    long long count = 0;
    for (xyl_handle_t rec = xyl_get_file_header(reader); rec; rec = xyl_get_next_record(rec)) {
        // The file header counts as a record: -n 1 prints the header alone, and -n 0 just the line
        // with the block count.
        if (opt.max_records >= 0 && count >= opt.max_records)
            break;
        ++count;
        out.clear();
        print_record(out, reader, rec, opt);
        fputs(out.c_str(), stdout);
    }
    // The reader works on the mapped bytes, so it is ended before they are unmapped.
    xyl_reader_end(reader);
    munmap(map, size);
    return 0;
}

int usage()
{
    fprintf(stderr, "usage: xyldump [-n records] [-d depth] file...\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    Options opt;
    int c;
    while ((c = getopt(argc, argv, "n:d:")) != -1) {
        char *end;
        switch (c) {
        case 'n':
            opt.max_records = strtoll(optarg, &end, 10);
            if (*end || opt.max_records < 0)
                return usage();
            break;
        case 'd':
            opt.depth = int(strtol(optarg, &end, 10));
            // The upper bound keeps the recursion of print_value shallow.
            if (*end || opt.depth < 0 || opt.depth > 64)
                return usage();
            break;
        default:
            return usage();
        }
    }
    if (optind >= argc)
        return usage();
    int status = 0;
    for (int i = optind; i < argc; ++i)
        if (dump_file(argv[i], opt) != 0)
            status = 1;
    return status;
}
