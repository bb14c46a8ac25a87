# Recurses without bound: it grows until the memory runs out.
set interval(io) {io_begin io_end}
interp recursionlimit {} 100000000
proc r {n} {r [incr n]}
r 0
