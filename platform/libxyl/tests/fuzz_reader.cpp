// fuzz_reader: any bytes through xyl_reader_begin and, when it accepts them,
// a walk that reads every slot of every record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "walk_all.h"
#include "xyl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy, so that any read past the end is caught.
    std::vector<uint8_t> copy(data, data + size);
    xyl_reader_t reader;
    int rc = xyl_reader_begin(copy.data(), copy.size(), &reader);
    if (rc != 0) {
        volatile size_t n = strlen(xyl_error_message(rc));
        (void)n;
        return 0;
    }
    // Every record is met by the walk itself, so one level below each is
    // enough to read every slot, element and character of the file.
    walk_all(reader, 200000, 1);
    xyl_reader_end(reader);
    return 0;
}
