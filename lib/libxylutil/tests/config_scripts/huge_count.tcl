# Sends a reply of four bytes that claims 2^31 - 1 tables, then ends the
# process before the reader's own reply.
source [file join [file dirname [info script]] pipes.tcl]
set interval(io) {io_begin io_end}
to_pipes "[reply_header D 4][binary format n 0x7fffffff]"
interp create c
c eval {exit 0}
