#!/bin/sh
# scripts/run-bench over a stand-in build: it runs the benchmarks the build
# lists (not a helper lying beside them), the one marked x11 under a virtual
# X server, every one to its end although one before fails, shows each
# figure with its target or "-", and closes with the table of targets.
#
#   run_bench_test.sh SOURCE
set -eu
src=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/build/bench"
b=$dir/build/bench

program() {
    printf '#!/bin/sh\n%s\n' "$2" > "$b/$1"
    chmod +x "$b/$1"
}
program bench_plain 'echo "alpha_rate: 200 events/s"; echo "a line that is no figure"
echo "beta_time: 3.5 ms"; echo "untargeted: 7 things"; echo "runs: 10"'
# Draws only on a display that answers.
program bench_x 'xdpyinfo > /dev/null || exit 1; echo "x_draw: 12 ms"'
program bench_fails 'echo "gamma: 1 x"; exit 3'
program bench_last 'echo "delta_ratio: 0.5 x"'
# A helper of a benchmark: never exits on a display, fails without one.
program bench_helper 'exit 1'
for p in bench_plain bench_x bench_fails bench_last; do
    [ "$p" = bench_x ] && d=x11 || d=-
    echo "$p $d $b/$p"
done > "$b/benchmarks"

cat > "$dir/targets.md" <<'TARGETS'
# Targets of the stand-ins

## Targets

| figure | bound | unit | set by |
|---|---|---|---|
| `alpha_rate` | `>= 100` | events/s | note A |
| `beta_time` | `< 2` | ms | note B |
| `x_draw` | `< 20` | ms | note C |
| `delta_ratio` | `<= alpha_rate / 100` | x | note D |
| `gamma` | `< 2` | s | note E |
| `never_printed` | `< 1` | s | note F |

## Not targets

| `alpha_rate` | `< 0` | events/s | elsewhere |
TARGETS

status=0
env -u DISPLAY "$src/scripts/run-bench" "$dir/build" --targets "$dir/targets.md" > "$dir/out" 2>&1 ||
    status=$?
# Times vary from run to run.
sed -e 's/^  ([0-9.]* s)$/  (T s)/' -e 's/ after [0-9.]* s$/ after T s/' "$dir/out" > "$dir/got"
cat > "$dir/want" <<WANT
== bench_plain
  alpha_rate                                                200 events/s     >= 100 events/s (note A)
a line that is no figure
  beta_time                                                 3.5 ms           < 2 ms (note B)
  untargeted                                                  7 things       -
  runs                                                       10              -
  (T s)
== bench_x (under a virtual X server)
  x_draw                                                     12 ms           < 20 ms (note C)
  (T s)
== bench_fails
  gamma                                                       1 x            < 2 s (note E)
run-bench: bench_fails failed (status 3) after T s
== bench_last
  delta_ratio                                               0.5 x            <= alpha_rate / 100 x (note D)
  (T s)

== Targets
figure         value         target                 bound  set by  result
alpha_rate     200 events/s  >= 100 events/s               note A  holds
beta_time      3.5 ms        < 2 ms                        note B  misses
x_draw         12 ms         < 20 ms                       note C  holds
delta_ratio    0.5 x         <= alpha_rate / 100 x  <= 2   note D  holds
gamma          1 x           < 2 s                         note E  unit differs
never_printed  -             < 1 s                         note F  not printed

3 of 6 targets hold; 1 misses, 1 not printed, 1 unit differs
failed: bench_fails
WANT
if ! diff -u "$dir/want" "$dir/got"; then
    echo "run_bench_test: the output differs"
    exit 1
fi
if [ "$status" -ne 1 ]; then
    echo "run_bench_test: exit status $status, not 1"
    exit 1
fi
echo ok
