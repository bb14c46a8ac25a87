// Test helper: an XYL file mapped read-only and opened with the reader,
// ended and unmapped at the end.
#ifndef XYL_TESTS_MAPPED_TRACE_H
#define XYL_TESTS_MAPPED_TRACE_H

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "xyl.h"

struct mapped_trace {
    void *addr = nullptr;  // the mapping, null when the file could not be mapped
    size_t size = 0;
    xyl_reader_t reader = nullptr;  // null unless xyl_reader_begin succeeded
    int rc = -1;                    // what xyl_reader_begin returned (-1: not called)

    mapped_trace() = default;
    explicit mapped_trace(const std::string &path) { open(path); }
    ~mapped_trace()
    {
        if (reader)
            xyl_reader_end(reader);
        if (addr)
            munmap(addr, size);
    }
    mapped_trace(const mapped_trace &) = delete;
    mapped_trace &operator=(const mapped_trace &) = delete;

    // Maps the file and begins a reader over it; true when both succeeded.
    bool open(const std::string &path)
    {
        int fd = ::open(path.c_str(), O_RDONLY);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        size = size_t(st.st_size);
        addr = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        if (addr == MAP_FAILED) {
            addr = nullptr;
            return false;
        }
        rc = xyl_reader_begin(addr, size, &reader);
        if (rc != 0)
            reader = nullptr;
        return reader != nullptr;
    }

    // The file offset of a record or value.
    uint32_t offset_of(xyl_handle_t h) const
    {
        return uint32_t(static_cast<const char *>(xyl_get_raw(h)) -
                        static_cast<const char *>(addr));
    }
};

#endif
