// Kernel stacks of generated "thread_block" events named through the kernel
// symbol file and the address cache.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include "front_proc.h"
#include "ksyms.h"
#include "table.h"
#include "xyl.h"

namespace {

// Walks the records of one generated trace and lets assign_stack_names fill in an event for those
// that qualify. For thread_block events the resulting entries are compared with the raw stack
// addresses in the record and with the cache; other events must stay untouched. The symbol file
// has to be parsed first, because the names come from that table.
TEST(StackNames, ThreadBlockStacksFromAGeneratedJob)
{
    front::temp_dir d;
    ASSERT_TRUE(front::make_job(d, {"--events", "400", "--probes", "kernel"}));
    std::string ksyms = front::read_file(d.file("trace.ksyms"));
    std::string err;
    ASSERT_EQ(ksym_parse(ksyms.data(), ksyms.size(), "trace.ksyms", err), 0) << err;

    std::string data = front::read_file(d.file("trace.0.xyl"));
    xyl_reader_t reader;
    ASSERT_EQ(xyl_reader_begin(data.data(), data.size(), &reader), 0);
    int blocks = 0, others = 0;
    std::vector<pc_entry *> seen;
    for (xyl_handle_t r = xyl_get_next_record(xyl_get_file_header(reader)); r;
         r = xyl_get_next_record(r)) {
        if (xyl_get_kind(r) != XYL_KIND_STRUCT || !xyl_get_tag_arg(r))
            continue;
        event_rec e;
        e.record = r;
        assign_stack_names(&e);
        if (strcmp(xyl_get_type_name(r), "thread_block") != 0) {
            EXPECT_EQ(e.stack_symbols, nullptr);
            EXPECT_EQ(e.filtered, 0);
            others++;
            continue;
        }
        blocks++;
        EXPECT_EQ(e.filtered, 1);
        ASSERT_NE(e.stack_symbols, nullptr);
        xyl_handle_t stack = xyl_get_slot_named(r, "stack");
        int n = xyl_get_element_count(stack);
        // The first two stack elements are not named, so element i belongs to stack_symbols[i -
        // 2].
        for (int i = 2; i < n; i++) {
            pc_entry *pc = e.stack_symbols[i - 2];
            ASSERT_NE(pc, nullptr);
            uint32_t address = (uint32_t)xyl_get_int32(xyl_get_element(stack, i));
            EXPECT_EQ(pc->address, address);
            EXPECT_EQ(pc->symbol->address + pc->offset, address);
            // Every generated pc lies in a symbol; offsets stay small.
            EXPECT_LT(pc->offset, 0x100000u);
            EXPECT_EQ(pc_lookup(address), pc);  // looked up once, then cached
            seen.push_back(pc);
        }
        // The names end with a null pointer: 5 elements give names at 0 to 2 and null at 3. A
        // stack of two or fewer elements has the null at 0.
        EXPECT_EQ(e.stack_symbols[n > 2 ? n - 2 : 0], nullptr);
    }
    // Without these counts the test would pass on a trace in which the loop checked nothing.
    EXPECT_GT(blocks, 0);
    EXPECT_GT(others, 0);
    EXPECT_FALSE(seen.empty());
    xyl_reader_end(reader);
}

}  // namespace
