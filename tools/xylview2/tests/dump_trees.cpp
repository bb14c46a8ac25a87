// dump_trees.cpp: prints the widget tree of one window (argv[1]), for
// writing and reviewing the golden files by hand.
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
    fputs(xt_tree(w).c_str(), stdout);
    return 0;
}
