# Sends the first 10 bytes of a reply of 100, then ends the process with
# status 0.
source [file join [file dirname [info script]] pipes.tcl]
set interval(io) {io_begin io_end}
to_pipes "[reply_header D 100][string repeat x 10]"
interp create c
c eval {exit 0}
