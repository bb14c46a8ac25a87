// The files a run reads, checked before anything is loaded: each is opened
// without waiting and must be a regular file, no two ranks name one trace
// file, and the output is none of them.
#ifndef XYLMERGE_FILES_H
#define XYLMERGE_FILES_H

#include <string>
#include <vector>

// Opens path for reading without blocking (a FIFO would wait for a writer,
// a device would never end): the descriptor of a regular file; -1 when it
// cannot be opened (errno says why); -2 when it is not a regular file.
int open_input_file(const char *path);

// Checks the files of the run before anything is loaded or written:
// - every trace file of this machine opens and is a regular file;
// - no two ranks name one trace file (the same host and path, or on this
//   machine the same file through any name);
// - the -o path is not the same file (device and inode, through links) as a
//   trace file, the clock file, the list file or the kernel symbol file.
// Each fault ends the run with a message naming the files, status 1.
// listfile is the -f path or null.
void check_run_files(int n, const std::vector<std::string> &list, const char *listfile);

// 1 when the clock file the list names is one of the job's trace files:
// it is then neither used nor removed.
int clock_file_is_trace_file();

#endif
