// A program to start under the plug-ins: writes one line with its rank and
// arguments on standard output, so that a redirected descriptor shows.
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const char *rank = getenv("LSF_PM_COMM_RANK");
    if (!rank)
        rank = getenv("KJM_RANK");
    printf("debuggee rank %s:", rank ? rank : "?");
    for (int i = 1; i < argc; ++i)
        printf(" %s", argv[i]);
    printf("\n");
    return 0;
}
