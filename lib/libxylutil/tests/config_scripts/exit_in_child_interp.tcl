# Ends the process that runs it from an interpreter of its own making,
# whose exit command is the standard one.
set interval(io) {io_begin io_end}
interp create c
c eval {exit 7}
