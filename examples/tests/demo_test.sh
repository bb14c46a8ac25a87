#!/bin/sh
# make demo's script over the build: it runs the built xylmerge on the
# sample job, prints the commands it ran, and leaves the merged file where
# it says.
#
#   demo_test.sh SOURCE BUILD
set -eu
src=$1
build=$2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
sh "$src/scripts/demo" "$build" > "$out" 2>&1 || { cat "$out"; echo "demo failed"; exit 1; }
fail() { cat "$out"; echo "demo_test: $1"; exit 1; }
grep -qx "\$ $build/platform/xylgen/xylgen -o $build/demo/job --name sample .*" "$out" ||
    fail "the xylgen command is not shown"
grep -qx "\$ $build/cmd/xylmerge/xylmerge -v -p -k $build/demo/job/sample.ksyms -o $build/demo/merged.xyl -f $build/demo/job/sample.list > $build/demo/merged.txt" "$out" ||
    fail "the xylmerge command is not shown as it ran"
grep -q "^merged file:    $build/demo/merged.xyl ([0-9]* bytes)$" "$out" || fail "no merged file line"
grep -q "^events:         6000$" "$out" || fail "not every event was merged"
grep -q "^== What next" "$out" || fail "no next steps"
[ -s "$build/demo/merged.xyl" ] || fail "the merged file is not kept"
grep -q "^EVENTS:$" "$build/demo/merged.txt" || fail "the dump is not kept"
echo ok
