#!/usr/bin/env bash
# test.sh -- the whole test run: every workflow preset of CMakePresets.json
# (configure, build, ctest; the win32 tests make and check the ZIPs), the
# fuzzers, clang-format and clang-tidy. Installs what is missing first. Ends
# with one line that says what passed.
#
# The steps of the workflows run here one by one, so that they overlap: the
# presets are configured and built one after another in the background, the
# fuzz tree last, while the tests of the preset built before run (under
# wine they spend much of their time waiting). clang-tidy runs from the
# start too, at the lowest priority, on the time that the builds and tests
# leave. The fuzzers run when all else is done, so that each has a
# processor to itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
work=$(mktemp -d)
log=$work/log
builder=""
tidier=""
trap 'for job in $builder $tidier; do kill -- -"$job" 2>/dev/null; done; rm -rf "$work"' EXIT
passed=()

# The test presets name no number of tests at a time, so that it follows the
# machine: four to a processor, since a test under wine mostly waits for it.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(($(nproc) * 4))}

# Each workflow's configure, build and test presets have the workflow's name.
mapfile -t workflows < <(cmake --workflow --list-presets | sed -n 's/^  "\(.*\)".*/\1/p')

# finished NAME STATUS: NAME's exit status, in $work/NAME.status at once.
finished() {
  echo "$2" >"$work/$1.status.new"
  mv "$work/$1.status.new" "$work/$1.status"
}

# build_all: configure and build each preset in turn, then the fuzz tree;
# each leaves its output in $work/NAME.build and then its exit status in
# $work/NAME.status. The first that fails ends the queue.
build_all() {
  local preset status
  for preset in "${workflows[@]}" fuzz; do
    status=0
    { cmake --preset "$preset" && cmake --build --preset "$preset"; } >"$work/$preset.build" 2>&1 ||
      status=$?
    finished "$preset" "$status"
    [ "$status" -eq 0 ] || return 1
  done
}

# tidy: clang-tidy, its output in $work/tidy.build and its status in
# $work/tidy.status; its trees are its own (scripts/tidy.sh).
tidy() {
  local status=0
  nice -n 19 bash scripts/tidy.sh >"$work/tidy.build" 2>&1 || status=$?
  finished tidy "$status"
}

# built NAME JOB: wait until JOB (the queue, or tidy) is done with NAME, and
# show its output.
built() {
  while [ ! -e "$work/$1.status" ]; do
    kill -0 "$2" 2>/dev/null || { echo "$1: the job that makes it ended before it"; return 1; }
    sleep 1
  done
  cat "$work/$1.build"
  [ "$(cat "$work/$1.status")" -eq 0 ] || { echo "$1: FAILED"; return 1; }
}

# After a build, configuring again must leave ninja nothing to do: a file
# that every configure writes anew would relink the library each time.
configure_again_builds_nothing() {
  cmake --preset "$1" >/dev/null
  local plan
  plan=$(ninja -C "build/$1" -n)
  if [[ $plan != *"ninja: no work to do."* ]]; then
    echo "$1: a second configure leaves work to do:"
    echo "$plan"
    return 1
  fi
  echo "$1: a second configure leaves nothing to build"
}

# The queue and tidy in process groups of their own, so that a failure here
# stops them whole.
set -m
build_all &
builder=$!
tidy &
tidier=$!
set +m

for workflow in "${workflows[@]}"; do
  echo "== $workflow"
  built "$workflow" "$builder"
  ctest --preset "$workflow" | tee "$log"
  # "100% tests passed, 0 tests failed out of 45"
  tests=$(grep -Eo 'out of [0-9]+$' "$log" | grep -Eo '[0-9]+')
  passed+=("$workflow ($tests test$([ "$tests" -eq 1 ] || echo s))")
  # A workflow whose steps end with its package preset makes its ZIPs too.
  if grep -qF "{\"type\": \"package\", \"name\": \"$workflow\"}" CMakePresets.json; then
    cpack --preset "$workflow"
  fi
  configure_again_builds_nothing "$workflow"
done

echo "== fuzz (12 s a target)"
built fuzz "$builder"
builder=""
# Nothing else runs while the fuzzers do: clang-tidy ends first (its
# result is shown below).
wait "$tidier" || true
bash scripts/fuzz.sh 12 | tee "$log"
passed+=("fuzz ($(grep -cE '^fuzz_[a-z0-9_]+: ' "$log") targets, 12 s each)")
configure_again_builds_nothing fuzz
passed+=("a second configure builds nothing")

echo "== clang-format"
git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
passed+=("clang-format")
echo "== clang-tidy"
built tidy "$tidier"
tidier=""
passed+=("clang-tidy")

summary=$(printf '%s, ' "${passed[@]}")
echo "test.sh: all passed: ${summary%, }"
