# Announces a reply of nearly 4 GiB.
source [file join [file dirname [info script]] pipes.tcl]
set interval(io) {io_begin io_end}
to_pipes [reply_header D 0xfffffff0]
