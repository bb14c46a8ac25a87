// Fuzz target: the clock file checks and the corrections, from a file.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clock.h"

namespace {

// Writes the input to a temporary file and demands that clock_open_file accepts it exactly when
// clock_check_image accepts the same bytes. It then asks for corrections and traps on one that
// should be zero.
std::string s_path;

const std::string &s_file()
{
    if (s_path.empty()) {
        char t[] = "/tmp/fuzz_clockfile.XXXXXX";
        int fd = mkstemp(t);
        if (fd < 0)
            abort();
        close(fd);
        s_path = t;
        // Registered after s_path was constructed, so it runs before the string is destroyed.
        atexit([] { unlink(s_path.c_str()); });
    }
    return s_path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &path = s_file();
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0)
        abort();
    // write may take only part of the data, so the loop continues from done.
    for (size_t done = 0; done < size;) {
        ssize_t w = write(fd, data + done, size - done);
        if (w <= 0)
            abort();
        done += (size_t)w;
    }
    close(fd);

    int32_t ranks = 0;
    int64_t rows = 0;
    int checked = clock_check_image(data, size, &ranks, &rows);
    int opened = clock_open_file(path.c_str());
    if (opened != (checked == 0))
        __builtin_trap();
    // Times taken from the input, for a few ranks, with rank changes.
    for (size_t i = 0; i + 8 <= size && i < 256; i += 8) {
        int64_t t;
        memcpy(&t, data + i, 8);
        // Gives ranks -1 to 3; only ranks above 0 and below the file's count may be corrected.
        int32_t rank = (int32_t)(data[i] % 5) - 1;
        int64_t adj = clock_get_adjustment(t, rank);
        if (adj != 0 && (!opened || rank <= 0 || rank >= ranks))
            __builtin_trap();
    }
    clock_reset();
    return 0;
}
