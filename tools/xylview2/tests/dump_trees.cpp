// dump_trees.cpp: prints the widget tree of one window (argv[1]) without
// the windows that hang from its shell; the process test runs it to see
// what building the windows prints.
#include "windows_fixture.h"
#include "xtest.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    Widget w = window_shell(argv[1]);
    if (!w)
        return 1;
    fputs(own_tree(w).c_str(), stdout);
    return 0;
}
