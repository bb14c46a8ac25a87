// Prints the run directory found from this program's argv[0], then what a
// second call with another name gives, one line each.
#include <cstdio>

#include "ZuFindYourself.h"

int main(int, char **argv)
{
    std::printf("%s\n", ZuGetRunDirectory(argv[0]));
    std::printf("%s\n", ZuGetRunDirectory("/somewhere/else/xylview"));
    return 0;
}
