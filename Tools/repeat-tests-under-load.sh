#!/usr/bin/env bash
# Runs the whole CTest suite of a built preset again and again while the machine is loaded, and
# fails on the first test that fails once: a test that depends on timing or on the machine's speed
# shows itself here. After every run nothing may be left under the test programs' TestTemp.
#   Tools/repeat-tests-under-load.sh [runs] [preset]       (default: 20 runs of the default preset)
# The load is stress-ng's CPU, memory and scheduler workers, one of each per core (ORVEX_LOAD_WORKERS
# sets how many of each, on a shared machine); ORVEX_LOAD=build loads the machine with a clean
# parallel build of the asan preset instead. ORVEX_KEEP_GOING=1 runs every run however many fail,
# keeps the logs of the failed ones and ends with the count of failed runs and each failed test.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
preset=${2:-default}
bin="build/$preset/bin"
[ -f "build/$preset/CTestTestfile.cmake" ] || { echo "build the $preset preset first (cmake --build --preset $preset)"; exit 2; }

load_pid=
stop_load() {
  if [ -n "$load_pid" ]; then
    kill -- "-$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
    load_pid=
  fi
}
trap stop_load EXIT

cores=${ORVEX_LOAD_WORKERS:-$(nproc)}
keep_going=${ORVEX_KEEP_GOING:-0}
failed_runs=0
failed_tests=()
if [ "${ORVEX_LOAD:-stress}" = build ]; then
  echo "== load: a parallel build of the asan preset"
  [ -f build/asan/build.ninja ] || cmake --preset asan >/dev/null
  setsid bash -c 'while true; do cmake --build --preset asan --target clean >/dev/null; cmake --build --preset asan -j"$0" >/dev/null 2>&1; done' "$cores" &
else
  command -v stress-ng >/dev/null || { echo "stress-ng is missing: run Tools/setup/install-deps.sh"; exit 2; }
  echo "== load: stress-ng, CPU, memory and scheduler workers on $cores cores"
  # Its own complaints when it is stopped (counters of workers killed mid-update) go to a log of
  # their own, away from the tests' output.
  setsid stress-ng --cpu "$cores" --vm "$cores" --vm-bytes 64M --switch "$cores" --timeout 0 --quiet \
    2>"build/$preset/load-generator.log" &
fi
load_pid=$!

for ((run = 1; run <= runs; ++run)); do
  log="build/$preset/repeat-under-load-$run.log"
  if ! ctest --preset "$preset" --output-on-failure >"$log" 2>&1; then
    grep -E "\(Failed\)|\(Timeout\)|\(SEGFAULT\)|\(Subprocess aborted\)|\(Child aborted\)|FAILED  \]" "$log" || tail -n 40 "$log"
    echo "Run $run of $runs failed under load: the whole output is in $log"
    [ "$keep_going" = 1 ] || exit 1
    failed_runs=$((failed_runs + 1))
    while IFS= read -r line; do failed_tests+=("run $run: $line"); done < <(grep -E "^\s*[0-9]+ - " "$log" || true)
    rm -rf "$bin/TestTemp"
    continue
  fi
  if [ -e "$bin/TestTemp" ]; then
    find "$bin/TestTemp" | head -n 20
    echo "Run $run of $runs left files under $bin/TestTemp"
    [ "$keep_going" = 1 ] || exit 1
    failed_runs=$((failed_runs + 1))
    failed_tests+=("run $run: files left under $bin/TestTemp")
    rm -rf "$bin/TestTemp"
    continue
  fi
  echo "run $run of $runs: $(grep -E 'tests passed' "$log")"
  rm -f "$log"
done
if [ "$failed_runs" -gt 0 ]; then
  printf '%s\n' "${failed_tests[@]}"
  echo "$failed_runs of $runs runs of the suite failed under load."
  exit 1
fi
echo "All $runs runs of the suite passed under load."
