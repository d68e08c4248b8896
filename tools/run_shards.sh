#!/bin/sh
# run_shards.sh N PROGRAM ARGS...: runs a GoogleTest program's tests in N processes side by side,
# each taking every Nth test (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX), and prints each process's
# output after the last one ends, in order. Fails when any of them fails. For suites whose tests
# mostly wait on the real program they start (its intro alone lasts twelve seconds), so that N of
# them wait at once.
set -u
count=$1
shift
out=$(mktemp -d)
pids=""
index=0
while [ "$index" -lt "$count" ]; do
  GTEST_TOTAL_SHARDS=$count GTEST_SHARD_INDEX=$index "$@" >"$out/$index" 2>&1 &
  pids="$pids $!"
  index=$((index + 1))
done
status=0
index=0
for pid in $pids; do
  wait "$pid" || status=1
  cat "$out/$index"
  index=$((index + 1))
done
rm -rf "$out"
exit $status
