#!/usr/bin/env bash
# check_docs.sh [--checkout] SOURCE BUILT WINE_RUN PREFIX -- run the examples
# of README.md, docs/*.md and CHANGELOG.md and check that each is what it
# says.
#
# Every fenced block carries a language, and the language says how it is
# checked (docs/building.md, "Examples in the documents"):
#   c, cmake  preceded by <!-- file: PATH -->: the block is PATH, byte for
#             byte; or by <!-- excerpt: PATH -->: its lines stand together in
#             PATH. PATH is a file that a test builds and runs.
#   console   a transcript: each "$ COMMAND" line is run by bash, and what it
#             writes (standard output and standard error together, CR LF
#             read as LF) must be the lines that follow it. A line "..."
#             stands for any number of lines. Exit status 0 is required
#             unless the command itself reports it ("; echo $?"). A
#             command that runs past two minutes, or writes a file past
#             64 MB, is stopped and fails (bounded, below).
#             By default the commands run in the package's folder,
#             installed as C:\dtsconv in the wine prefix (it holds
#             examples/host.c as its example host); `dtshost` is
#             its bin\dtshost.exe
#             and `wine` is WINE_RUN with that prefix (no wine diagnostics).
#             <!-- in: source --> runs them in a copy of the source folder
#             (links) whose build/win32 is BUILT. <!-- in: checkout --> runs
#             them in SOURCE itself; only --checkout runs those (the
#             docs_demo test, registered for SOURCE/build/win32 alone).
#   sh        commands this test does not run: each line must stand in the
#             table `elsewhere` below, with the file that runs it; or, with
#             <!-- run: source -->, the block runs in the copy of the
#             source folder and must exit 0.
# Any other language, or a block without one, is an error. Outside the
# blocks, each path of the tree or of the package in backquotes and each
# relative link must name a file that exists.
set -u
checkout_only=0
if [ "${1-}" = --checkout ]; then
  checkout_only=1
  shift
fi
source_dir=$1 built=$2 wine_run=$3 prefix=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checked=0
shown=("")

fail() {
  printf 'FAILED: %s\n' "$1"
  failures=$((failures + 1))
}

# Commands shown that this test does not run, and why: "COMMAND|FILE"
# means FILE runs COMMAND and holds its text; "COMMAND|FILE|TEXT" that FILE
# runs it, or writes what it reads, where FILE holds TEXT (README.md holds
# the transcript of scripts/demo.sh that --checkout runs); "COMMAND|long" a
# run of minutes to hours (the benchmarks, coverage, the long fuzz run),
# which no test run can afford: its script must exist.
elsewhere=(
  "scripts/demo.sh|README.md|$ scripts/demo.sh"
  "scripts/test.sh|.ci/run"
  "scripts/fuzz.sh 12|scripts/test.sh"
  "cpack --preset win32|tests/delivery_tests.cmake|add_test(NAME package COMMAND \${CMAKE_CPACK_COMMAND}"
  "cmake --preset win32 && cmake --build --preset win32 && cpack --preset win32|cmake/clean_copy_build.cmake|execute_process(COMMAND \${CMAKE_CPACK_COMMAND} --config CPackConfig.cmake"
  "cpack --preset win32-gcc|CMakePresets.json|{\"type\": \"package\", \"name\": \"win32-gcc\"}"
  "cmake --preset win32 && cmake --build --preset win32 && ctest --preset win32|CMakePresets.json|{\"type\": \"configure\", \"name\": \"win32\"}, {\"type\": \"build\", \"name\": \"win32\"}, {\"type\": \"test\", \"name\": \"win32\"}"
  "sha256sum -c SHA256SUMS|cmake/check_package.cmake"
  "sha256sum -c SHA256SUMS --ignore-missing|cmake/check_package.cmake"
  "scripts/fuzz.sh -p 900|long"
  "scripts/coverage.sh|long"
  "scripts/coverage.sh --fuzz|long"
  "scripts/bench.sh|long"
  "scripts/count-instructions.sh build/bench|long"
  "build/fuzz/fuzz_entry_points build/fuzz/findings/fuzz_entry_points-crash-...|scripts/fuzz.sh|-artifact_prefix=\"\$build/findings/\$target-\""
  "llvm-cov show build/coverage/libdtsconv.so -instr-profile=build/coverage/coverage.profdata conversions/scan_pattern.h|scripts/coverage.sh|-o \"\$dir/coverage.profdata\""
)

# The documents, and their fenced blocks, one file each: N.meta holds
# "FILE:LINE LANG ANNOTATION", N.body the lines between the fences.
docs=("$source_dir"/README.md "$source_dir"/docs/*.md "$source_dir"/CHANGELOG.md)
blocks=$work/blocks
mkdir "$blocks"
for doc in "${docs[@]}"; do
  name=${doc#"$source_dir"/}
  awk -v dir="$blocks" -v doc="$name" -v stem="${name//[\/.]/_}" '
    BEGIN { n = 0; inside = 0; note = "" }
    !inside && /^```/ {
      inside = 1
      n++
      name = sprintf("%s/%s.%03d", dir, stem, n)
      printf "%s:%d %s %s\n", doc, NR, (substr($0, 4) == "" ? "-" : substr($0, 4)), note > (name ".meta")
      printf "" > (name ".body")
      next
    }
    inside && /^```$/ { inside = 0; note = ""; close(name ".body"); next }
    inside { print > (name ".body"); next }
    /^<!-- .* -->$/ { note = substr($0, 6, length($0) - 9); next }
    { note = "" }
  ' "$doc"
done

# bounded COMMAND...: COMMAND, ended after two minutes, and no file it
# writes (its output included) past 64 MB, so that a command that loops
# fails within its run and cannot fill the disk.
bounded() {
  (
    ulimit -f 65536
    exec timeout -k 5 120 "$@"
  )
}

# matches EXPECTED ACTUAL: the lines of ACTUAL are those of EXPECTED, where
# a line "..." stands for any number of lines.
matches() {
  awk '
    FNR == NR { want[++w] = $0; next }
    { got[++g] = $0 }
    END {
      # The lines before the first "..." open the output, those after the
      # last close it, and each run between stands in order in the middle.
      i = 1; j = 1
      while (i <= w && want[i] != "...") { if (j > g || got[j] != want[i]) exit 1; i++; j++ }
      if (i > w) exit (j <= g)
      last = w; tail = g
      while (last > i && want[last] != "...") { if (tail < j || got[tail] != want[last]) exit 1; last--; tail-- }
      for (k = i + 1; k < last;) {
        if (want[k] == "...") { k++; continue }
        run = 0; while (k + run < last && want[k + run] != "...") run++
        found = 0
        for (; j + run - 1 <= tail; j++) {
          ok = 1; for (r = 0; r < run; r++) if (got[j + r] != want[k + r]) { ok = 0; break }
          if (ok) { found = 1; j += run; break }
        }
        if (!found) exit 1
        k += run
      }
    }' "$1" "$2"
}

# The package, installed where a Windows user would unpack it, and a copy
# of the source folder whose build/win32 is the tree under test.
package=$prefix/drive_c/dtsconv
mirror=$work/source
setup_places() {
  rm -rf "$package"
  cmake --install "$built" --prefix "$package" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install $built"; return; }
  # The prefix made before the first transcript, quietly.
  bounded "$wine_run" "$prefix" "$built/dtshost.exe" --version >/dev/null 2>&1 || fail "wine cannot run dtshost.exe"
  mkdir -p "$mirror/build"
  for entry in "$source_dir"/* "$source_dir"/.c[il]*; do
    [ "${entry##*/}" = build ] || ln -s "$entry" "$mirror/${entry##*/}"
  done
  ln -s "$built" "$mirror/build/win32"
}

# run_transcript BODY WHERE NAME: each command, then its output compared.
run_transcript() {
  local body=$1 where=$2 name=$3 command="" expected=$work/expected actual=$work/actual
  local -a lines
  mapfile -t lines <"$body"
  lines+=('$ ')  # closes the last command
  : >"$expected"
  for line in "${lines[@]}"; do
    if [[ $line == '$ '* ]]; then
      if [ -n "$command" ]; then
        (
          cd "$where" || exit 99
          wine() { "$wine_run" "$prefix" "$@"; }
          dtshost() { wine 'C:\dtsconv\bin\dtshost.exe' "$@"; }
          export wine_run prefix
          export -f wine dtshost
          bounded bash -c "$command"
        ) >"$actual" 2>&1 </dev/null
        local status=$?
        sed -i 's/\r$//' "$actual"
        checked=$((checked + 1))
        if [ "$status" -ne 0 ]; then
          fail "$name: \`$command\` exited with $status"$'\n'"$(cat "$actual")"
        elif ! matches "$expected" "$actual"; then
          fail "$name: \`$command\` wrote other lines:"$'\n'"$(diff "$expected" "$actual")"
        fi
      fi
      command=${line#'$ '}
      : >"$expected"
    else
      printf '%s\n' "$line" >>"$expected"
    fi
  done
}

[ "$checkout_only" -eq 1 ] || setup_places
for meta in "$blocks"/*.meta; do
  [ -e "$meta" ] || { fail "no fenced block found"; break; }
  read -r where lang note <"$meta"
  body=${meta%.meta}.body
  case "$lang $note" in
    "console in: checkout")
      [ "$checkout_only" -eq 1 ] && run_transcript "$body" "$source_dir" "$where"
      continue ;;
  esac
  [ "$checkout_only" -eq 0 ] || continue
  case "$lang" in
    c | cmake)
      file=${note#*: }
      if [[ $note == "file: "* ]]; then
        cmp -s "$body" "$source_dir/$file" || fail "$where: the block is not $file"
      elif [[ $note == "excerpt: "* ]]; then
        # Each block line, then the file's, as one string: the block must
        # stand in the file as whole lines.
        if ! awk 'FNR == NR { b = b $0 "\n"; next } { f = f $0 "\n" } END { exit index("\n" f, "\n" b) == 0 }' \
          "$body" "$source_dir/$file"; then
          fail "$where: the block does not stand in $file"
        fi
      else
        fail "$where: a $lang block needs <!-- file: PATH --> or <!-- excerpt: PATH --> before it"
      fi
      checked=$((checked + 1)) ;;
    console)
      case "$note" in
        "in: source") run_transcript "$body" "$mirror" "$where" ;;
        "") run_transcript "$body" "$package" "$where" ;;
        *) fail "$where: unknown note <!-- $note -->" ;;
      esac ;;
    sh)
      if [ "$note" = "run: source" ]; then
        (cd "$mirror" && bounded bash -e "$body") >"$work/actual" 2>&1 ||
          fail "$where: the block failed:"$'\n'"$(cat "$work/actual")"
        checked=$((checked + 1))
        continue
      fi
      while IFS= read -r line; do
        command=$(sed -E 's/[[:space:]]+#.*$//; s/[[:space:]]+$//' <<<"$line")
        [ -n "$command" ] || continue
        runner="" witness=""
        for entry in "${elsewhere[@]}"; do
          if [ "${entry%%|*}" = "$command" ]; then
            shown+=("$command")
            runner=${entry#*|}
            witness=${runner#*|}
            runner=${runner%%|*}
            [ "$witness" != "$runner" ] || witness=$command
          fi
        done
        checked=$((checked + 1))
        if [ -z "$runner" ]; then
          fail "$where: \`$command\` is run by no test (run it here, or say in check_docs.sh what runs it)"
        elif [ "$runner" = long ]; then
          [ -f "$source_dir/${command%% *}" ] || fail "$where: ${command%% *} does not exist"
        elif ! grep -qF -- "$witness" "$source_dir/$runner"; then
          fail "$where: \`$command\` relies on $runner, which does not hold \`$witness\`"
        fi
      done <"$body" ;;
    *) fail "$where: a block of language '$lang': say how it is checked (c, cmake, console, sh)" ;;
  esac
done

# An entry of `elsewhere` that no page shows any more goes too.
for entry in "${elsewhere[@]}"; do
  [ "$checkout_only" -eq 0 ] || break
  printf '%s\n' "${shown[@]}" | grep -qxF -- "${entry%%|*}" ||
    fail "check_docs.sh names \`${entry%%|*}\`, which no page shows"
done

# Outside the blocks: each file of the tree or of the package that the text
# names in backquotes, and each relative link, must exist, so that a page
# does not point to a file that moved or went away.
for doc in "${docs[@]}"; do
  [ "$checkout_only" -eq 0 ] || break
  awk '/^```/ { inside = !inside; next } !inside' "$doc" >"$work/prose"
  {
    grep -oE '`(include|interface|conversions|host|tests|testing|bench|fuzz|cmake|scripts|docs|\.ci)/[A-Za-z0-9_./-]*`' "$work/prose" |
      tr -d '`' | sed 's|^|/|'
    grep -oE '\]\([^):#]+(#[^)]*)?\)' "$work/prose" | sed -E 's/^\]\(//; s/[#)].*$//' |
      sed "s|^|${doc%/*}/|; s|^$source_dir||"
  } | sort -u >"$work/named"
  while IFS= read -r path; do
    checked=$((checked + 1))
    [ -e "$source_dir$path" ] || [ -e "$package$path" ] ||
      fail "${doc#"$source_dir"/} names ${path#/}, which neither the source nor the package holds"
  done <"$work/named"
done

if [ "$failures" -ne 0 ]; then
  printf '%d of the documents'"'"' examples failed\n' "$failures"
  exit 1
fi
printf 'the documents'"'"' %d examples are what they say\n' "$checked"
