// ZM_structdef from outside: the object's symbols, its link into a plain C
// program built as PIE, and the block read out of that program, stopped,
// through the VARDO_struct_info symbol as a debugger reads it.
#include <elf.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

#include "elfsym.h"
#include "test_proc.h"

TEST(StructdefObject, ExportsTheTwoFunctionsAndKeepsTheBlockPointerLocal)
{
    xtest::temp_dir t;
    xtest::run_opts o;
    o.stdout_path = t.file("nm");
    xtest::run_result r = xtest::run({NM_PROGRAM, STRUCTDEF_OBJECT}, o);
    ASSERT_EQ(r.status, 0) << r.err;
    // name -> nm's type letter, for every symbol defined in the object.
    std::map<std::string, std::string> defined;
    std::istringstream in(xtest::read_file(t.file("nm")));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string a, b, c;
        ls >> a >> b >> c;
        // Undefined symbols have no address column, so their lines give two fields and leave c
        // empty; skipping them keeps the C library calls out of the map.
        if (!c.empty())
            defined[c] = b;
    }
    EXPECT_EQ(defined["vardo_add_array"], "T");
    EXPECT_EQ(defined["vardo_add_union"], "T");
    // Checked before the lookup below, because operator[] would insert a missing name with an
    // empty type.
    ASSERT_TRUE(defined.count("VARDO_struct_info"));
    // In nm's letters b is zero-filled data and d initialised data; lower case marks a local
    // symbol.
    EXPECT_TRUE(defined["VARDO_struct_info"] == "b" || defined["VARDO_struct_info"] == "d")
        << defined["VARDO_struct_info"];
    // Everything else defined in the object is file-local.
    for (const auto &[name, type] : defined) {
        if (name != "vardo_add_array" && name != "vardo_add_union") {
            EXPECT_TRUE(islower(static_cast<unsigned char>(type[0]))) << name << " " << type;
        }
    }
}

TEST(StructdefObject, DebuggerReadsTheBlockOfAStoppedPieProgram)
{
    int type = -1;
    bool interp = false;
    ASSERT_TRUE(elf_file_kind(STRUCTDEF_CPROG, &type, &interp));
    // PIE programs and shared libraries are both ET_DYN, so the interpreter check is what tells
    // them apart.
    EXPECT_EQ(type, ET_DYN);
    EXPECT_TRUE(interp) << "a program, not a library";
    elf_symbol sym;
    ASSERT_TRUE(elf_find_symbol(STRUCTDEF_CPROG, "VARDO_struct_info", &sym));
    EXPECT_EQ(sym.binding, STB_LOCAL);
    EXPECT_EQ(sym.type, STT_OBJECT);

    pid_t pid = fork();
    if (pid == 0) {
        execl(STRUCTDEF_CPROG, "structdef_cprog", static_cast<char *>(nullptr));
        // If the exec fails, the child must leave here rather than run the rest of the test; the
        // parent then sees an exit instead of a stop.
        _exit(127);
    }
    int st;
    // WUNTRACED makes the wait return at the program's own SIGSTOP. Without it the wait would
    // hang, since SIGCONT is sent only at the end.
    ASSERT_EQ(waitpid(pid, &st, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(st));

    bool ok = false;
    uint64_t bias = elf_load_bias(pid, &ok);
    ASSERT_TRUE(ok);
    EXPECT_NE(bias, 0u) << "a PIE program is loaded away from 0";
    uint64_t block = 0;
    // The symbol's value is relative to the load address, so the bias is added. What is read is a
    // pointer valid only in the child, hence the further reads through read_process.
    ASSERT_TRUE(read_process(pid, bias + sym.value, &block, sizeof block));
    ASSERT_NE(block, 0u);

    unsigned char head[24];
    ASSERT_TRUE(read_process(pid, block, head, sizeof head));
    int16_t size, two;
    int32_t used, count;
    uint64_t pool;
    std::memcpy(&size, head + 0, 2);
    std::memcpy(&two, head + 2, 2);
    std::memcpy(&used, head + 4, 4);
    std::memcpy(&count, head + 8, 4);
    std::memcpy(&pool, head + 16, 8);
    EXPECT_EQ(count, 14);
    // The size field counts from 26 although the entries start at offset 24: here it holds 110,
    // while the last entry ends at 108.
    EXPECT_EQ(size, 26 + 6 * 14);
    EXPECT_EQ(two, 2);
    // Terminators count: "buf" takes 4, "u" and "abc" 2 + 4, each "nameNN" 7, giving 94, past the
    // first pool of 60.
    EXPECT_EQ(used, 4 + 6 + 12 * 7);
    ASSERT_NE(pool, 0u);

    std::vector<int16_t> entries(3 * 14);
    ASSERT_TRUE(read_process(pid, block + 24, entries.data(), entries.size() * 2));
    std::string chars(static_cast<size_t>(used), '\0');
    ASSERT_TRUE(read_process(pid, pool, chars.data(), chars.size()));

    auto str_at = [&](int16_t off) { return std::string(chars.c_str() + off); };
    EXPECT_EQ(entries[0], 0);
    EXPECT_EQ(entries[1], 100);
    EXPECT_EQ(str_at(entries[2]), "buf");
    EXPECT_EQ(entries[3], 1);
    EXPECT_EQ(str_at(entries[4]), "u");
    EXPECT_EQ(str_at(entries[5]), "abc");
    for (int i = 0; i < 12; ++i) {
        const int16_t *e = &entries[static_cast<size_t>(3 * (i + 2))];
        char name[16];
        snprintf(name, sizeof name, "name%02d", i);
        EXPECT_EQ(e[0], 0);
        // Only the low 16 bits are kept, so 70000 reads back as 4464.
        EXPECT_EQ(e[1], i == 0 ? 70000 - 65536 : i * 1000);
        // The first two descriptions fill pool bytes 0 to 9, so name03, for example, starts at 31.
        EXPECT_EQ(e[2], 10 + 7 * i);
        EXPECT_EQ(str_at(e[2]), name);
    }

    // Resumed only after the last read, as the program then returns from main and its memory goes
    // away.
    kill(pid, SIGCONT);
    EXPECT_EQ(xtest::wait_status(pid), 0);
}
