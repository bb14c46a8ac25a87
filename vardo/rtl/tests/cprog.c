/* A plain C program that describes its structures and then stops itself so
 * that a test can read the block as a debugger would: an array, a union and
 * twelve more arrays (the block and the pool have both grown by then). */
#include <signal.h>
#include <stdio.h>

#include "ZM_structdef.h"

int main(void)
{
    vardo_add_array("buf", 100);
    vardo_add_union("u", "abc");
    for (int i = 0; i < 12; ++i) {
        char name[16];
        snprintf(name, sizeof name, "name%02d", i);
        vardo_add_array(name, i == 0 ? 70000 : i * 1000);
    }
    raise(SIGSTOP);
    return 0;
}
