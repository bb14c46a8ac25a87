# Replaces the array command, which the reader calls after the script, by
# a procedure that ends the process.
set interval(io) {io_begin io_end}
proc array {args} {
    interp create c
    c eval {exit 9}
}
