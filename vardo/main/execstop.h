// The stop on return from exec on a system without a /proc control file
// (Linux): a helper process traces the launcher from outside, and when the
// launcher's exec of the program is reported it leaves the new program
// stopped by SIGSTOP and lets go of it. The program then waits, untraced,
// for a debugger to attach or for SIGCONT.
#ifndef VARDO_MAIN_EXECSTOP_H
#define VARDO_MAIN_EXECSTOP_H

// Starts the helper (a grandchild, so that the program never has it as a
// child) and waits until it traces the calling process. Returns 0 when the
// next exec will stop; otherwise prints "vardorun: cannot arrange the stop
// at exec" with the reason and returns -1, and the exec will not stop. No
// descriptor of the arrangement survives an exec.
int execstop_arm();

#endif
