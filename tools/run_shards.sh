#!/bin/sh
# run_shards.sh [-t SECONDS] N PROGRAM ARGS...: runs a GoogleTest program's tests in N processes
# side by side, each taking every Nth test (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX), and prints
# each process's output after the last one ends, in order. Fails when any of them fails. For
# suites whose tests mostly wait on the real program they start (its intro alone lasts twelve
# seconds), so that N of them wait at once.
#
# Each process runs with GoogleTest's full output into a file of its own, so that the test it is
# running is always known. A process that ended by itself shows what --gtest_brief=1 shows (the
# lines of each test's start and success left out); one that died by a signal shows its whole
# output and a line naming the signal and the test it was running. With -t, the processes still
# running after SECONDS (set below the harness's own timeout, which kills without a word) are
# stopped, as they are when this script gets SIGTERM or SIGINT: then every process's output so
# far is printed, and each one stopped is named with the test it was running.
set -u
deadline=0
if [ "$1" = "-t" ]; then
  deadline=$2
  shift 2
fi
count=$1
shift
out=$(mktemp -d)
stopped=""
trap 'stopped="by a signal to the harness"' TERM INT
trap 'stopped="after the ${deadline} s this entry may take"' USR1

# Each process runs under a shell that notes how it ended in $out/<index>.status; the two lead
# a process group of their own (setsid: a background job of a script leads none, so it keeps
# its process number), so that stopping it stops what it started too. A process stopped here
# leaves no status.
pids=""
index=0
while [ "$index" -lt "$count" ]; do
  GTEST_TOTAL_SHARDS=$count GTEST_SHARD_INDEX=$index setsid sh -c '"$@"; echo $? >"$0"' "$out/$index.status" \
    "$@" --gtest_brief=0 </dev/null >"$out/$index" 2>&1 &
  pids="$pids $!"
  index=$((index + 1))
done
watchdog=""
if [ "$deadline" -gt 0 ]; then
  script=$$
  # Away from the harness's output, which it must not hold open.
  setsid sh -c 'sleep "$1" && kill -USR1 "$2"' sh "$deadline" "$script" >/dev/null 2>&1 &
  watchdog=$!
fi

# A stop ends the waiting.
for pid in $pids; do
  wait "$pid"
  [ -n "$stopped" ] && break
done
if [ -n "$stopped" ]; then
  for pid in $pids; do
    kill -TERM "-$pid" 2>/dev/null
  done
  # Time to write what they hold, then whatever is left goes.
  sleep 2
  for pid in $pids; do
    kill -KILL "-$pid" "$pid" 2>/dev/null
  done
  for pid in $pids; do
    wait "$pid"
  done
fi
if [ -n "$watchdog" ]; then
  kill -TERM "-$watchdog" 2>/dev/null
fi

# The test a process's full output shows started and not ended; empty when none.
running() {
  awk '/^\[ RUN      \] / { test = substr($0, 14); next }
       /^\[       OK \] |^\[  FAILED  \] |^\[  SKIPPED \] / {
         name = substr($0, 14); sub(/ \(.*$/, "", name); if (name == test) test = "" }
       END { print test }' "$1"
}

# What --gtest_brief=1 would have shown of a full output.
brief() {
  grep -v -e '^\[ RUN      \] ' -e '^\[       OK \] ' -e '^\[----------\] ' -e '^\[==========\] Running ' \
    -e '^Note: This is test shard ' -e '^Running main() from ' "$1"
}

result=0
index=0
for pid in $pids; do
  status=stopped
  if [ -f "$out/$index.status" ]; then
    read -r status <"$out/$index.status"
  fi
  test=$(running "$out/$index")
  shard="run_shards.sh: process $((index + 1)) of $count"
  if [ "$status" = stopped ]; then
    cat "$out/$index"
    echo "$shard was stopped $stopped, while running ${test:-no test}"
    result=1
  elif [ "$status" -gt 128 ]; then
    cat "$out/$index"
    echo "$shard died by signal $(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128))) while running ${test:-no test}"
    result=1
  else
    brief "$out/$index"
    [ "$status" -eq 0 ] || result=1
  fi
  index=$((index + 1))
done
rm -rf "$out"
exit $result
