// Helpers of the writer's tests: scratch files, running the independent
// decoder (tests/xyldecode.py) as a process (through test_proc.h), and
// picking lines out of its output.
#ifndef XYLMERGE_TESTS_WRITER_TEST_UTIL_H
#define XYLMERGE_TESTS_WRITER_TEST_UTIL_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tag.h"
#include "test_proc.h"
#include "xylw.h"

namespace wtest {

// A file in a fresh scratch folder, removed with the folder at the end.
struct scratch {
    std::string dir;
    scratch()
    {
        char tmpl[] = "/tmp/xylw_test_XXXXXX";
        const char *d = mkdtemp(tmpl);
        dir = d ? d : "/tmp";
    }
    ~scratch()
    {
        std::error_code ec;
        if (dir.rfind("/tmp/xylw_test_", 0) == 0)
            std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }
    scratch(const scratch &) = delete;
    scratch &operator=(const scratch &) = delete;
};

inline int open_out(const std::string &path)
{
    return open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
}

inline std::vector<uint8_t> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// Writes a file at path from the current tag directory: the tag pass (with
// a directory of dir_size bytes), then fn(writer) for the data records.
template <class F>
void write_tagged_file(const std::string &path, uint32_t dir_size, F fn)
{
    int fd = open_out(path);
    xylw_t *w = xylw_create(fd, dir_size, tag_word(&g_file_header_tag),
                            tag_word(&g_block_header_tag));
    tag_put_tags(w);
    tag_put_dir(w);
    fn(w);
    xylw_close(w);
    xylw_free(w);
    close(fd);
}

inline uint32_t be32(const std::vector<uint8_t> &d, size_t off)
{
    return uint32_t(d.at(off)) << 24 | uint32_t(d.at(off + 1)) << 16 |
           uint32_t(d.at(off + 2)) << 8 | uint32_t(d.at(off + 3));
}

using xtest::run;
using xtest::run_result;

inline std::string decoder_path()
{
    const char *src = getenv("XYL_SOURCE_DIR");
#ifdef XYL_TEST_SOURCE_DIR
    if (!src)
        src = XYL_TEST_SOURCE_DIR;
#endif
    return std::string(src ? src : ".") + "/cmd/xylmerge/tests/xyldecode.py";
}

// The decoder's text output for a file.
inline run_result decode(const std::string &path, bool records = true)
{
    std::vector<std::string> argv{"python3", decoder_path()};
    if (!records)
        argv.push_back("--no-records");
    argv.push_back(path);
    run_result r = run(argv);
    fputs(r.err.c_str(), stderr);  // the decoder's complaints stay visible
    return r;
}

// Lines of text that start with prefix.
inline std::vector<std::string> lines_with(const std::string &text, const std::string &prefix)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// The one line that starts with prefix ("" and a test failure otherwise).
inline std::string line_with(const std::string &text, const std::string &prefix)
{
    std::vector<std::string> l = lines_with(text, prefix);
    EXPECT_EQ(l.size(), 1u) << "lines starting with \"" << prefix << "\"";
    return l.empty() ? std::string() : l[0];
}

// Value of key=value in a decoder line ("" when absent).
inline std::string field(const std::string &line, const std::string &key)
{
    std::string pat = " " + key + "=";
    size_t p = line.find(pat);
    if (p == std::string::npos)
        return "";
    p += pat.size();
    size_t e = line.find(' ', p);
    return line.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

// A booted tag directory plus the test's own types, written as the tag
// pass of a file; the writer is left in its data pass.
struct booted_file {
    scratch s;
    std::string path;
    int fd = -1;
    xylw_t *w = nullptr;

    explicit booted_file(void (*add_tags)() = nullptr, void (*tag_pass)(xylw_t *) = nullptr)
    {
        tag_boot();
        if (add_tags)
            add_tags();
        path = s.path("out.xyl");
        fd = open_out(path);
        w = xylw_create(fd, 512 + 4 * tagdir->count, tag_word(&g_file_header_tag),
                        tag_word(&g_block_header_tag));
        if (tag_pass)
            tag_pass(w);
        tag_put_tags(w);
        tag_put_dir(w);
    }
    ~booted_file()
    {
        xylw_free(w);
        if (fd >= 0)
            close(fd);
    }
    booted_file(const booted_file &) = delete;
    booted_file &operator=(const booted_file &) = delete;
    // Closes the file and returns the decoder's output.
    std::string close_and_decode()
    {
        xylw_close(w);
        xylw_free(w);
        w = nullptr;
        close(fd);
        fd = -1;
        run_result r = decode(path);
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }
};

}  // namespace wtest

#endif
