#!/usr/bin/env bash
# test.sh -- the whole test run: every workflow preset of CMakePresets.json
# (configure, build, ctest; the win32 tests make and check the ZIPs), the
# bench tree with a short run of each of its scripts, a short coverage run,
# the fuzzers, clang-format and clang-tidy. Installs what is missing first.
# Ends with one line that says what passed.
#
# Every tree is configured first, one after another; then they are built one
# after another in the background, and each tree's tests start as soon as
# that tree is built, beside the tests of the trees built before it (under
# wine they spend much of their time waiting). clang-tidy runs from the end
# of the configuring, at the lowest priority, on the processor time that the
# builds and tests leave, with the compile commands of the configured fuzz
# and win32 trees. The fuzzers run when all else but clang-tidy is done, so
# that each has a processor to itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
started=$SECONDS
work=$(mktemp -d)
jobs=()
# A job that has ended has no process group left to kill: that kill fails,
# and must not become the run's status under set -e.
trap 'for job in "${jobs[@]}"; do kill -- -"$job" 2>/dev/null || true; done; rm -rf "$work"' EXIT
passed=()

# A preset's tests name no number of tests at a time, so that it follows the
# machine: two to a processor in each tree, the trees' tests running side by
# side, since a test under wine mostly waits for it.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(($(nproc) * 2))}

# Each workflow's configure, build and test presets have the workflow's name.
mapfile -t workflows < <(cmake --workflow --list-presets | sed -n 's/^  "\(.*\)".*/\1/p')
trees=("${workflows[@]}" bench fuzz)

# finished NAME STATUS: NAME's exit status, in $work/NAME.status at once,
# and the second of the run at which it ended, in $work/ended.
finished() {
  echo "$2" >"$work/$1.status.new"
  mv "$work/$1.status.new" "$work/$1.status"
  echo "$1 $((SECONDS - started))" >>"$work/ended"
}

# done_with NAME: wait until $work/NAME.status is written, and say whether
# NAME passed.
done_with() {
  while [ ! -e "$work/$1.status" ]; do sleep 1; done
  [ "$(cat "$work/$1.status")" -eq 0 ]
}

# build_all: build each tree in turn; each leaves its output in
# $work/NAME.build and then its exit status in $work/NAME.built.status. The
# first that fails ends the queue, and marks the rest as failed.
build_all() {
  local tree status=0
  for tree in "${trees[@]}"; do
    if [ "$status" -eq 0 ]; then
      cmake --build --preset "$tree" >"$work/$tree.build" 2>&1 || status=$?
    else
      echo "not built: a tree before it failed" >"$work/$tree.build"
    fi
    finished "$tree.built" "$status"
  done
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

# test_workflow NAME: once NAME is built, its tests, its ZIPs where its
# workflow makes them, and the second configure.
test_workflow() {
  done_with "$1.built" || return 1
  ctest --preset "$1" || return 1
  # A workflow whose steps end with its package preset makes its ZIPs too.
  if grep -qF "{\"type\": \"package\", \"name\": \"$1\"}" CMakePresets.json; then
    cpack --preset "$1" || return 1
  fi
  configure_again_builds_nothing "$1"
}

# test_bench: once the bench tree is built, each of its scripts on few
# calls and lines (what they print is shown; their figures are no test), and
# the coverage script on one test program.
test_bench() {
  done_with bench.built || return 1
  bash scripts/bench.sh --quick build/bench || return 1
  bash scripts/coverage.sh --quick || return 1
  configure_again_builds_nothing bench
}

# tidy: clang-tidy over the library's own code, the hosting library and
# dtshost, with the checks of .clang-tidy, on i386 Linux with the fuzz tree's
# compile commands (clang's, where the other Linux trees are gcc's), and
# again for the mingw target on the sources with Windows code. The win32
# tree's commands are clang 16's, and clang-tidy (of clang 14, like
# run-clang-tidy) does not know one of its options, which leaves the command
# line out of the CodeView and changes nothing that is checked: it reads a
# copy without it.
#
# The two passes run at once, each on as many processors as there are, so
# that neither waits for the other's longest source at its end.
tidy() {
  local here=$PWD windows=("$PWD/interface/dll_main.cpp") source pattern linux mingw status=0
  renice -n 19 -p "$BASHPID" >/dev/null
  mkdir -p "$work/tidy-win32"
  sed 's/ -gno-codeview-command-line//g' build/win32/compile_commands.json \
    >"$work/tidy-win32/compile_commands.json"
  # The sources with Windows code: those that test _WIN32, and those that
  # only the Windows trees compile, named for the system.
  for source in host/*.cpp dtshost/*.cpp; do
    if grep -q '_WIN32' "$source" || [[ $source == *_windows.cpp ]]; then
      windows+=("$here/$source")
    fi
  done
  pattern=$(printf '%s|' "${windows[@]}")
  run-clang-tidy -quiet -p build/fuzz "^$here/(interface|conversions|host|dtshost)/[^/]+\.cpp$" \
    >"$work/tidy-linux.log" 2>&1 &
  linux=$!
  run-clang-tidy -quiet -p "$work/tidy-win32" "^(${pattern%|})$" >"$work/tidy-mingw.log" 2>&1 &
  mingw=$!
  wait "$linux" || status=1
  wait "$mingw" || status=1
  without_counts <"$work/tidy-linux.log"
  without_counts <"$work/tidy-mingw.log"
  [ "$status" -eq 0 ] || return 1
  echo "clang-tidy: no findings in interface/, conversions/, host/ and dtshost/ (i386 Linux, and the ${#windows[@]} sources with Windows code for mingw)"
}

# clang-tidy counts the warnings that it found in system headers and did not
# show ("N warnings generated."), and run-clang-tidy names each command it
# runs: neither is a finding, so neither is printed.
without_counts() {
  grep -Ev '^([0-9]+ warnings? generated\.|clang-tidy(-[0-9]+)? .*)$' || true
}

# in_background NAME COMMAND...: COMMAND in a process group of its own, so
# that a failure here stops it whole; its output in $work/NAME.out and its
# exit status in $work/NAME.status.
in_background() {
  local name=$1
  shift
  set -m
  { status=0; "$@" >"$work/$name.out" 2>&1 || status=$?; finished "$name" "$status"; } &
  jobs+=($!)
  set +m
}

# show NAME WHAT: NAME's output, and whether it passed.
show() {
  echo "== $1"
  local status=0
  done_with "$1" || status=1
  cat "$work/$1.out"
  [ "$status" -eq 0 ] || { echo "$1: FAILED"; exit 1; }
}

for tree in "${trees[@]}"; do
  echo "== configure $tree"
  cmake --preset "$tree" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
done
in_background builds build_all
for workflow in "${workflows[@]}"; do
  in_background "$workflow" test_workflow "$workflow"
done
in_background bench test_bench
in_background tidy tidy
tidier=${jobs[-1]}

for tree in "${trees[@]}"; do
  done_with "$tree.built" || { cat "$work/$tree.build"; echo "$tree: build FAILED"; exit 1; }
done
echo "== builds: ${trees[*]}"
for workflow in "${workflows[@]}"; do
  show "$workflow"
  # "100% tests passed, 0 tests failed out of 45"
  tests=$(grep -Eo 'out of [0-9]+$' "$work/$workflow.out" | grep -Eo '[0-9]+')
  passed+=("$workflow ($tests test$([ "$tests" -eq 1 ] || echo s))")
done
show bench
passed+=("bench and coverage scripts")

# Nothing else runs while the fuzzers do but clang-tidy, at the lowest
# priority, on what they leave (its result is shown below).
echo "== fuzz (12 s a target)"
bash scripts/fuzz.sh 12 | tee "$work/fuzz.log"
passed+=("fuzz ($(grep -cE '^fuzz_[a-z0-9_]+: ' "$work/fuzz.log") targets, 12 s each)")
configure_again_builds_nothing fuzz
passed+=("a second configure builds nothing")

echo "== clang-format"
git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
passed+=("clang-format")
# Nothing of ours is left for clang-tidy to yield to: on a machine shared
# with other work it would wait behind all of that (only root may raise a
# priority again).
renice -n 0 -g "$tidier" >/dev/null 2>&1 || true
show tidy
passed+=("clang-tidy")

# When each step ended, for whoever makes the run shorter.
echo "test.sh: seconds at which each step ended: $(sort -k2 -n "$work/ended" | tr '\n' ' ')all $((SECONDS - started))"
summary=$(printf '%s, ' "${passed[@]}")
echo "test.sh: all passed: ${summary%, }"
