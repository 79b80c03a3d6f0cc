#!/usr/bin/env bash
# host_tool_test.sh CASE [RUNNER...] TOOL -- drive dtshost as a user would.
#
# Runs the one case CASE, a function below named case_CASE: CMake registers
# each of them as a test of its own, named for what it checks, by reading
# the "case_NAME() {" lines of this file. A case runs the tool with
# arguments and standard input, and compares its exit status and standard
# output exactly, and its standard error with a pattern. RUNNER (wine, for
# the Windows build) comes before TOOL. DTS_VERSION is the version that
# project() sets.
#
# Every run of the tool is bounded, so that a regression that loops fails
# fast and leaves nothing behind: a loop that writes is stopped within
# seconds by the size limits, one that hangs after $run_seconds (timeout,
# which ends wine's processes too; room for --check, whose checks run in
# worker processes of their own, on a machine busy with every other test).
# No file that it writes may grow past 4 MB, nor any file of the case past
# 32 MB, what the tool writes through a pipe included (ulimit -f, in
# 1024-byte blocks; the largest that a case needs is its million lines of
# input), and every file is in $work, which goes when the script ends.
set -u
case_name=$1
shift
run_seconds=120
tool=(bash -c 'ulimit -f 4096 && exec "$@"' bounded timeout -k 5 "$run_seconds" "$@")
program=${tool[-1]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
ulimit -f 32768
failures=0
library_name=$([[ $program == *.exe ]] && echo dtsconv.dll || echo libdtsconv.so)
library=$(dirname "$program")/$library_name

expected=""
expected_error=""
unexpected_error=""

# fail WHAT: records a failure; a long account is cut, so that a tool that
# writes without end cannot flood the test's log.
fail() {
  local what=$1
  [ "${#what}" -le 4000 ] || what="${what:0:4000}"$'\n'"... (cut at 4000 characters)"
  printf 'FAILED: %s\n' "$what"
  failures=$((failures + 1))
}

# check STATUS INPUT [ARGS...]: runs the tool on ARGS with INPUT (printf %b)
# on standard input. The expected standard output is in $expected (exact),
# the expected standard error, its lines joined by spaces, matches the
# extended regular expression $expected_error ("" means empty), and must not
# match $unexpected_error when that is set.
check() {
  local status=$1 input=$2
  shift 2
  printf '%b' "$input" | "${tool[@]}" "$@" >"$work/out" 2>"$work/err"
  local actual=$?
  # Windows programs end their lines with CR LF.
  sed -i 's/\r$//' "$work/out" "$work/err"
  local problems=""
  [ "$actual" -eq "$status" ] || problems+="  exit status $actual, expected $status"$'\n'
  if [ "$(cat "$work/out")" != "$expected" ]; then
    problems+="  standard output differs:"$'\n'"$(diff <(printf '%s\n' "$expected") "$work/out" | head -c 4000)"$'\n'
  fi
  if [ -z "$expected_error" ]; then
    [ -s "$work/err" ] && problems+="  unexpected standard error: $(cat "$work/err")"$'\n'
  elif ! tr '\n' ' ' <"$work/err" | grep -Eq -- "$expected_error"; then
    problems+="  standard error does not match /$expected_error/: $(cat "$work/err")"$'\n'
  fi
  if [ -n "$unexpected_error" ] && tr '\n' ' ' <"$work/err" | grep -Eq -- "$unexpected_error"; then
    problems+="  standard error matches /$unexpected_error/: $(cat "$work/err")"$'\n'
  fi
  [ -z "$problems" ] || fail "dtshost $*"$'\n'"$problems"
}

# run_alone: the tool alone in a folder of its own, $work/alone, without the
# library beside it; later checks run that copy.
run_alone() {
  mkdir -p "$work/alone"
  cp "$program" "$work/alone/"
  tool[-1]="$work/alone/$(basename "$program")"
}

# The tool's table of all three functions for 2000/01/01 12:34:56.78.
all_three='DateTimeString          DTSToDate  calendar date  DTSToTimeString  DTSToSeconds
2000/01/01 12:34:56.78    2451544  2000-01-01     12:34:56.78           4529678'

case_all_functions_on_an_argument() {
  expected=$all_three
  check 0 "" "2000/01/01 12:34:56.78"
}

# A column of values on standard input: a CR LF line, an empty line (skipped),
# a line of one character, a Julian date, a negative year, a date the
# calendar does not have, year 0.
case_column_on_standard_input() {
  expected='DateTimeString          DTSToDate  calendar date      DTSToTimeString  DTSToSeconds
2000/01/01 12:34:56.78    2451544  2000-01-01         12:34:56.78           4529678
5                              -1  invalid                                        0
1582/10/04 23:59:59.99    2299159  1582-10-04 Julian  23:59:59.99           8639999
-999/01/01 00:00:00.00    1356539  -999-01-01 Julian  00:00:00.00                 0
2000/02/30 00:00:00.00         -1  invalid            00:00:00.00                 0
0000/02/29 12:00:00.00    1721117  -1-03-01 Julian    12:00:00.00           4320000'
  check 0 "2000/01/01 12:34:56.78\r\n\n5\n1582/10/04 23:59:59.99\n-999/01/01 00:00:00.00\n2000/02/30 00:00:00.00\n0000/02/29 12:00:00.00"
}

case_one_function_and_a_negative_year_that_is_no_option() {
  expected='DateTimeString          DTSToDate  calendar date
-999/01/01 00:00:00.00    1356539  -999-01-01 Julian
1582/10/15 00:00:00.00    2299160  1582-10-15'
  check 0 "" --function DTSToDate "-999/01/01 00:00:00.00" "1582/10/15 00:00:00.00"
}

# Any case, or the entry point's export name; arguments first, then "-" input.
case_functions_by_other_names_then_standard_input() {
  expected='DateTimeString          DTSToSeconds  DTSToTimeString
2000/01/01 12:34:56.78       4529678  12:34:56.78
2000/01/01 23:59:59.99       8639999  23:59:59.99'
  check 0 "2000/01/01 23:59:59.99\n" -f dtstoseconds -f DTSToTS "2000/01/01 12:34:56.78" -
}

case_csv_quotes_what_needs_quotes() {
  expected='DateTimeString,DTSToDate,calendar date,DTSToTimeString,DTSToSeconds
2000/01/01 12:34:56.78,2451544,2000-01-01,12:34:56.78,4529678
"2000/01/01 1,2""3",2451544,2000-01-01,"1,2""3",360000
2000/01/01  12:34:56.78,2451544,2000-01-01," 12:34:56.78",4529678'
  check 0 "" --csv "2000/01/01 12:34:56.78" '2000/01/01 1,2"3' "2000/01/01  12:34:56.78"
  # A quote or a comma in cells of 1 to 37 bytes, in each piece that the
  # writer tests on its own: 1 to 3 bytes; the first or the last 4 of 4 to
  # 7, or 8 of 8 to 15; the one 16; 16 at a time, or the last 16, of a
  # longer cell. A cell without is written as it is.
  expected='DateTimeString,DTSToTimeString
"2000/01/01 ,",","
"2000/01/01 1""","1"""
2000/01/01 12,12
"""000/01/01 1",1
"2000/01/01 ""2:3","""2:3"
"2000/01/01 ""2:3:56","""2:3:56"
"2000/01/01 12:3,:5","12:3,:5"
"2000/01/01 1234,","1234,"
"2000/01/01 12:34:5,","12:34:5,"
"""000/01/01 12:34:56.78",12:34:56.78
"2000/01/01 12:34:56.78 and then, more","12:34:56.78 and then, more"
2000/01/01 12:34:56.78 and so on,12:34:56.78 and so on'
  check 0 "" --csv -f DTSToTS '2000/01/01 ,' '2000/01/01 1"' '2000/01/01 12' '"000/01/01 1' \
    '2000/01/01 "2:3' '2000/01/01 "2:3:56' '2000/01/01 12:3,:5' '2000/01/01 1234,' \
    '2000/01/01 12:34:5,' '"000/01/01 12:34:56.78' '2000/01/01 12:34:56.78 and then, more' \
    '2000/01/01 12:34:56.78 and so on'
}

case_control_characters_do_not_break_the_table() {
  expected='DateTimeString             DTSToTimeString
2000/01/01 12:34\x0956.78  12:34\x0956.78'
  check 0 "2000/01/01 12:34\t56.78\n" -f DTSToTimeString
}

case_catalogue_as_csv() {
  expected='function,signature,template,example
DTSToDate,Date DTSToDate (String),DTSToDate (!),DTSToDate (DateTimeString)
DTSToTimeString,String DTSToTimeString (String),DTSToTimeString (!),DTSToTimeString (DateTimeString)
DTSToSeconds,Number DTSToSeconds (String),DTSToSeconds (!),DTSToSeconds (DateTimeString)'
  check 0 "" --list --csv
}

# The aligned list opens with the library and its interface version.
case_aligned_catalogue() {
  "${tool[@]}" --list >"$work/list" 2>&1
  sed -i 's/\r$//' "$work/list"
  if ! head -n 1 "$work/list" | grep -Eq 'dtsconv(\.dll|\.so): interface version 1\.0, 3 functions$' ||
     ! sed -n 3p "$work/list" | grep -q '^function  *signature  *template  *example$' ||
     ! sed -n 4p "$work/list" | grep -q '^DTSToDate  *Date DTSToDate (String)  *DTSToDate (!)  *DTSToDate (DateTimeString)$'; then
    fail "the aligned catalogue"$'\n'"$(cat "$work/list")"
  fi
}

case_version() {
  expected="dtshost ${DTS_VERSION:-unknown}"
  check 0 "" --version
}

case_help() {
  "${tool[@]}" --help >"$work/help" 2>&1
  local status=$? word
  [ "$status" -eq 0 ] || fail "--help: status $status"
  for word in "usage: dtshost" "--function NAME" "--csv" "--list" "--dll PATH" "Exit status"; do
    grep -q -- "$word" "$work/help" || fail "--help lacks \"$word\""
  done
}

# The usual forms of an option's value, names in any case.
case_forms_of_an_option_value() {
  expected='DateTimeString          DTSToDate  calendar date
2000/01/01 12:34:56.78    2451544  2000-01-01'
  local form words
  for form in -fDTSToDate --function=DTSToDate "-f DTSTOD" "--function dtstod"; do
    read -ra words <<<"$form"
    check 0 "" "${words[@]}" "2000/01/01 12:34:56.78"
  done
}

case_option_after_a_datetimestring() {
  expected='DateTimeString          DTSToDate  calendar date
2000/01/01 12:34:56.78    2451544  2000-01-01'
  check 0 "" "2000/01/01 12:34:56.78" -f DTSToDate
}

case_every_argument_after_double_dash_is_a_datetimestring() {
  expected='DateTimeString  DTSToSeconds
-f                         0
--csv                      0'
  check 0 "" -f DTSToS -- -f --csv
}

case_function_that_the_catalogue_does_not_know() {
  expected_error="^dtshost: the catalogue has no function DTSToWeek; it has DTSToDate \(entry point DTSToD\), DTSToTimeString \(entry point DTSToTS\), DTSToSeconds \(entry point DTSToS\) Try 'dtshost --help'"
  check 2 "" -f DTSToWeek "2000/01/01 12:34:56.78"
}

# Every form of a bad option, with the message that names its reason.
case_option_messages() {
  local args message words
  while IFS='|' read -r args message; do
    [ -n "$args" ] || continue
    read -ra words <<<"$args"
    expected_error="^dtshost: $message Try 'dtshost --help'"
    check 2 "" "${words[@]}"
  done <<'TABLE'
--bogus|unknown option --bogus
--bogus=3|unknown option --bogus
-x|unknown option -x
--dll|option --dll needs a value
--function|option --function needs a value
--fu|option --function needs a value
-f|option -f needs a value
--list=1|option --list takes no value
--csv=yes|option --csv takes no value
--c|option --c is ambiguous; it could be --check, --compare, --csv
--=x|"--=x" names no option: a long option is --NAME or --NAME=VALUE
--time-limit 003601 --list|option --time-limit needs a whole number of seconds from 1 to 3600, not "003601"
--stop-after 0 --compare x|option --stop-after needs a whole number of seconds from 1 to 999999, not "0"
--stop-after 0999999 --list|--stop-after bounds the time that --compare takes; give it with --compare
--check --list|--list, --check, --explain and --compare are modes of their own; give one of them
--check 2000/01/01|--check checks the library; it takes no function, no DateTimeString and no --csv
--explain -f DTSToD|--explain explains all three functions; it takes no --function and no --csv
TABLE
}

case_list_takes_no_function_and_no_datetimestring() {
  expected_error="^dtshost: --list lists the catalogue; it takes no function and no DateTimeString"
  check 2 "" --list -f nope
  check 2 "" --list "2000/01/01 12:34:56.78"
}

# Loading: each failure names the full path and says what is wrong with it;
# the hint about --dll only when --dll was not given; no insert left unfilled.
# A row: the file given to --dll (as a pattern), and the reason's pattern.
case_library_that_cannot_be_loaded() {
  mkdir "$work/folder"
  printf 'not a library\n' >"$work/fake.dll"
  unexpected_error="--dll PATH|%1"
  local name reason
  while IFS=';' read -r name reason; do
    expected_error="^dtshost: cannot load [^ ]*$name: $reason"
    check 3 "" --dll "$work/${name//\\/}" "2000/01/01 12:34:56.78"
  done <<'TABLE'
no-such-library;there is no such file \(
folder;it is a folder, not a library file \(
fake\.dll;it is not a 32-bit (DLL|shared library) \(.*fake\.dll
TABLE
}

case_no_library_beside_the_tool() {
  run_alone
  expected_error="^dtshost: cannot load [^ ]*alone[\\/](dtsconv\.dll|libdtsconv\.so): there is no such file .*dtshost: put (dtsconv\.dll|libdtsconv\.so) beside dtshost, or give the library's path with --dll PATH"
  check 3 "" "2000/01/01 12:34:56.78"
}

# Too few descriptors for the worker's pipes and watch (Linux: wine's own
# processes need more than these): the tool says so, blames no library and
# writes no row, whether the limit is below the numbers that it moves its
# descriptors to or leaves room for some of them.
case_too_few_descriptors_for_the_worker() {
  [[ $program != *.exe ]] || return 0
  expected_error="^dtshost: the worker process could not be started: Too many open files ?$"
  local limit outer=("${tool[@]}")
  for limit in 5 12; do
    local tool=(bash -c 'ulimit -n "$0" && exec "$@"' "$limit" "${outer[@]}")
    check 3 "" "2000/01/01 12:34:56.78"
  done
}

# ... and the remedy that the message names.
case_library_named_with_dll() {
  run_alone
  expected='DateTimeString          DTSToSeconds
2000/01/01 12:34:56.78       4529678'
  check 0 "" --dll "$library" -f DTSToSeconds "2000/01/01 12:34:56.78"
}

# alone_beside_a_false_library: the tool alone with the library beside it,
# and a file of the library's name that is no library in $work/elsewhere.
alone_beside_a_false_library() {
  run_alone
  cp "$library" "$work/alone/"
  mkdir "$work/elsewhere"
  printf 'not a library\n' >"$work/elsewhere/$library_name"
}

# The copy beside the tool is loaded, not one in the current folder.
case_library_beside_the_tool_not_in_the_current_folder() {
  alone_beside_a_false_library
  (cd "$work/elsewhere" && "${tool[@]}" --list >"$work/list" 2>&1)
  local status=$?
  sed -i 's/\r$//' "$work/list"
  if [ "$status" -ne 0 ] ||
     ! head -n 1 "$work/list" | grep -Eq "^[^ ]*alone[\\/]$library_name: interface version 1\.0, 3 functions$"; then
    fail "status $status"$'\n'"$(cat "$work/list")"
  fi
}

# A bare name given to --dll is the one in the current folder.
case_bare_name_given_to_dll_is_in_the_current_folder() {
  alone_beside_a_false_library
  cd "$work/elsewhere" || return
  expected_error="^dtshost: cannot load [^ ]*elsewhere[\\/]$library_name: it is not a 32-bit"
  check 3 "" --dll "$library_name" --list
}

# Lines that cannot be read are reported with their number; the rest are
# still evaluated and the exit status says that something was left out.
long=$(printf '2000/01/01 %0255d' 0)
two_rows='DateTimeString          DTSToDate  calendar date  DTSToTimeString  DTSToSeconds
2000/01/01 12:34:56.78    2451544  2000-01-01     12:34:56.78           4529678
2000/01/01 23:59:59.99    2451544  2000-01-01     23:59:59.99           8639999'

case_line_with_a_nul_byte() {
  expected=$two_rows
  expected_error="^dtshost: line 2: cannot read this DateTimeString: it holds a NUL byte"
  check 1 "2000/01/01 12:34:56.78\n2000/01/01 12:\0000:00.00\n2000/01/01 23:59:59.99\n"
}

case_line_too_long_for_the_string_buffer() {
  expected=$two_rows
  expected_error="^dtshost: line 2: cannot read this DateTimeString: it is 266 characters long; DTSToTimeString delivers the time part whole only for a DateTimeString of at most 265 characters $"
  check 1 "2000/01/01 12:34:56.78\n$long\n2000/01/01 23:59:59.99\n"
}

# Refused for the String function when it is evaluated, and for the tool's
# own limit when it is not.
case_argument_too_long_for_the_string_buffer() {
  expected='DateTimeString  DTSToDate  calendar date'
  expected_error="^dtshost: DateTimeString argument 1: cannot read this DateTimeString: it is 266 characters long; dtshost takes a DateTimeString of at most 265 characters $"
  check 1 "" -f DTSToDate "$long"
  expected='DateTimeString  DTSToDate  calendar date  DTSToTimeString'
  expected_error="^dtshost: DateTimeString argument 1: cannot read this DateTimeString: it is 266 characters long; DTSToTimeString delivers the time part whole only for a DateTimeString of at most 265 characters $"
  check 1 "" -f DTSToDate -f dtstots "$long"
}

# The longest text that fits is evaluated whole.
case_longest_text_that_fits() {
  local fits=${long:0:265}
  expected="DateTimeString,DTSToTimeString
$fits,${fits:11}"
  check 0 "" --csv -f DTSToTimeString "$fits"
}

# A line longer than any block the tool reads at once is still counted whole.
case_line_longer_than_a_block() {
  local huge
  huge=$(printf '2000/01/01 %0100000d' 0)
  expected='DateTimeString          DTSToSeconds
2000/01/01 23:59:59.99       8639999'
  expected_error="^dtshost: line 1: cannot read this DateTimeString: it is 100011 characters long;"
  check 1 "$huge\r\n2000/01/01 23:59:59.99\n" -f DTSToSeconds
}

# A folder as standard input: reading it fails.
case_standard_input_that_cannot_be_read() {
  mkdir "$work/folder"
  "${tool[@]}" -f DTSToSeconds <"$work/folder" >/dev/null 2>"$work/err"
  local status=$?
  if [ "$status" -ne 4 ] || ! grep -q '^dtshost: cannot read standard input: ' "$work/err"; then
    fail "status $status, $(cat "$work/err")"
  fi
}

# A write error ends the tool at once with its own status, in every mode.
case_write_error_in_every_mode() {
  local mode status
  for mode in "2000/01/01 12:34:56.78" --csv --list --help --version; do
    printf '2000/01/01 12:34:56.78\n' | "${tool[@]}" $mode >/dev/full 2>"$work/err"
    status=$?
    if [ "$status" -ne 5 ] || ! grep -q '^dtshost: cannot write standard output: ' "$work/err"; then
      fail "$mode to /dev/full: status $status, $(cat "$work/err")"
    fi
  done
}

# Rows come out as they are evaluated: the first one is there while the
# input is still open, in the table and in CSV. A write to the pipe is made
# in a subshell, so that a tool that has gone cannot end the test.
case_rows_come_out_while_the_input_is_open() {
  local mode pid
  for mode in "-f DTSToSeconds" --csv; do
    rm -f "$work/slow"
    mkfifo "$work/slow"
    "${tool[@]}" $mode <"$work/slow" >"$work/out" 2>"$work/err" &
    pid=$!
    exec 7>"$work/slow"
    (printf '2000/01/01 12:34:56.78\n' >&7) 2>/dev/null
    for _ in $(seq 300); do
      grep -q '^2000/01/01 12:34:56.78' "$work/out" && break
      sleep 0.1
    done
    grep -q '^2000/01/01 12:34:56.78' "$work/out" || fail "$mode: no row while the input is open"
    (printf '2000/01/01 23:59:59.99\n' >&7) 2>/dev/null
    exec 7>&-
    wait "$pid" || fail "$mode: exit status $? once the input ended"
    [ "$(grep -c '^2000/01/01' "$work/out")" -eq 2 ] || fail "$mode: $(cat "$work/out")"
  done
}

# million_lines: a million DateTimeStrings in $work/million.
million_lines() {
  awk 'BEGIN { for (i = 0; i < 1000000; ++i)
    printf "%04d/%02d/%02d %02d:%02d:%02d.%02d\n", 1000 + i % 2000, 1 + i % 12, 1 + i % 28,
           i % 24, i % 60, i * 7 % 60, i % 100 }' >"$work/million"
}

# A million lines in constant memory: the largest resident set of the
# tool's processes (wine's included) stays under the bound, grows by less
# than 4 MB from ten thousand lines to a million (4 bytes a line would
# show), and every row comes out, the last one as it should. The bound is
# loose and the growth tight: where the sanitizers' run time holds 16 MB of
# its own, its caches vary by some hundreds of KB from run to run. Their
# 85 MB are read up to 128 MB, so that a tool that writes without end fails
# at once.
case_million_lines_in_constant_memory() {
  local bound_kb few_kb memory_kb
  bound_kb=$([[ $program == *.exe ]] && echo 65536 || echo 32768)
  million_lines
  head -n 10000 "$work/million" >"$work/few"
  /usr/bin/time -f %M -o "$work/memory" "${tool[@]}" <"$work/few" >/dev/null 2>"$work/err"
  few_kb=$(tail -n 1 "$work/memory")
  /usr/bin/time -f %M -o "$work/memory" "${tool[@]}" <"$work/million" 2>"$work/err" |
    head -c 128000000 | tr -d '\r' | awk 'END { print NR; print }' >"$work/out"
  memory_kb=$(tail -n 1 "$work/memory")
  if [ "$(head -n 1 "$work/out")" != 1000001 ] ||
     [ "$(tail -n 1 "$work/out")" != "2999/04/08 15:39:33.99    2816519  2999-04-08         15:39:33.99           5637399" ] ||
     [ -s "$work/err" ] || [ "$memory_kb" -ge "$bound_kb" ] || [ "$memory_kb" -ge $((few_kb + 4096)) ]; then
    fail "$(cat "$work/out"), $memory_kb KB (bound $bound_kb KB; $few_kb KB for 10000 lines), $(cat "$work/err")"
  fi
}

# A closed pipe is a write error too, given in the system's own words.
case_closed_pipe_is_a_write_error() {
  million_lines
  "${tool[@]}" --csv <"$work/million" 2>"$work/err" | head -n 1 >/dev/null
  local status=${PIPESTATUS[0]}
  if [ "$status" -ne 5 ] || ! grep -Eq '^dtshost: cannot write standard output: .*[Pp]ipe' "$work/err"; then
    fail "status $status, $(cat "$work/err")"
  fi
}

# broken FAULT: the copy of the library with that fault, beside the tool.
broken() {
  printf '%s/broken_%s.%s' "$(dirname "$program")" "$1" "${library_name##*.}"
}

# The time limit of each check in the case below: room for the reference
# check, the longest, on a machine busy with every other test (the sanitized
# build on two processors takes twenty seconds and more for it).
check_limit=(--time-limit 90)

# --check: the path, one line a check, then the summary; status 0 when all
# pass. The manual's transcript (docs/dtshost.md) is the one report of a
# whole run: the Windows builds run it line for line (the docs_examples
# test), and here, on Linux, the checks must be the manual's, in its
# order, with its summary; their words and the path are this system's.
case_check_passes_on_the_real_library() {
  [[ $program != *.exe ]] || return 0
  local manual expected
  manual=$(dirname "${BASH_SOURCE[0]}")/../docs/dtshost.md
  expected=$(sed -n '/^\$ dtshost --check$/,/^all [0-9]* checks passed$/p' "$manual" |
             sed -n 's/^\(pass  [^:]*\):.*/\1/p; /^all /p')
  [ -n "$expected" ] || fail "no --check transcript in $manual"
  "${tool[@]}" --check "${check_limit[@]}" >"$work/out" 2>"$work/err"
  local status=$?
  tr -d '\r' <"$work/out" >"$work/checks"
  if [ "$status" -ne 0 ] || [ -s "$work/err" ] ||
     [ "$(sed -n '2,$s/^\(pass  [^:]*\):.*/\1/p; /^all /p' "$work/checks")" != "$expected" ] ||
     [ "$(sed -n 1p "$work/checks")" != "$(cd "$(dirname "$program")" && pwd)/$library_name" ]; then
    fail "status $status"$'\n'"$(cat "$work/checks" "$work/err")"$'\n'"expected:"$'\n'"$expected"
  fi
}

# A fault while the tool reads the catalogue ends it with one message that
# names the export, and a status of its own.
case_fault_in_the_library_is_reported() {
  expected_error="^dtshost: the library faulted \(access violation\) in UFGetFunctionDefStrings $"
  check 9 "" --list --dll "$(broken catalogue)"
}

# A library without one of the twelve exports is not usable, and --list says what it lacks.
case_library_that_lacks_an_export_is_not_usable() {
  expected_error="^dtshost: [^ ]*broken_missing_export\.(dll|so): the library is not usable: it lacks the exports UFEndJob $"
  check 3 "" --list --dll "$(broken missing_export)"
}


# A function that returns another status than NoError: its cell shows the
# status and the library's text for it, the other rows are evaluated, and
# the exit status is the one for a failed call.
case_failed_call_has_a_status_of_its_own() {
  expected='DateTimeString          DTSToTimeString
!                       error 3: Unknown Error.
2000/01/01 12:34:56.78  12:34:56.78'
  check 7 "" --dll "$(broken bad_calls)" -f DTSToTS "!" "2000/01/01 12:34:56.78"
}

# A fault in a function's call names its entry point and the text it was
# given, after the rows before it: after them in one file, or on a
# terminal, too, where the two streams meet.
case_fault_in_a_call_names_the_entry_point() {
  expected='DateTimeString          DTSToDate  calendar date
2000/01/01 12:34:56.78    2451544  2000-01-01'
  local message='dtshost: DateTimeString argument 2: the library faulted (access violation) in DTSToD'
  expected_error="^dtshost: DateTimeString argument 2: the library faulted \(access violation\) in DTSToD $"
  check 9 "" --dll "$(broken bad_calls)" -f DTSToDate "2000/01/01 12:34:56.78" "!"
  "${tool[@]}" --dll "$(broken bad_calls)" -f DTSToDate "2000/01/01 12:34:56.78" "!" >"$work/both" 2>&1
  [ "$(tr -d '\r' <"$work/both")" = "$expected"$'\n'"$message" ] ||
    fail "the rows and the message in one file:"$'\n'"$(head -c 2000 "$work/both")"
}

# --explain on the README's worked rows, and a few more: a reason of each
# compared against a table, and the library found to agree.
case_explain_gives_the_reasons() {
  local text reason
  while IFS='|' read -r text reason; do
    "${tool[@]}" --explain "$text" >"$work/out" 2>"$work/err"
    local status=$?
    tr -d '\r' <"$work/out" >"$work/explained"
    if [ "$status" -ne 0 ] || ! grep -qF -- "$reason" "$work/explained" ||
       [ "$(grep -c 'and the library gives the same$' "$work/explained")" -ne 3 ]; then
      fail "--explain \"$text\": status $status, no \"$reason\""$'\n'"$(cat "$work/explained" "$work/err")"
    fi
  done <<'TABLE'
2000/01/01 12:34:56.78|the calendar has the date: Gregorian (from 1582-10-15 on)
1582/10/04 23:59:59.99|the calendar has the date: Julian (before 1582-10-15)
1582/10/05 00:00:00.00|neither calendar has the date: it is counted on the Julian calendar, and the day number stands for 1582-10-15
0000/02/29 00:00:00.00|the calendar has the date: Julian (before 1582-10-15); the day number stands for -1-03-01 Julian
1582/10/15 00:00:00.00|the calendar has the date: Gregorian (from 1582-10-15 on)
2000/02/30 12:00:00.00|not in the calendar: day 30 is past the end of February (29 days)
-999/01/01 -1:00:00.00|hours:       "-1", characters 11 to 12, is -1
2000/01/01 12:34:56|the scan stopped at character 19: the end of the text is not the separator '.' after the seconds
2000/1/1 12:34:56.78|month:       "1/", characters 5 to 6, is 1
2000/1/1 12:34:56.78|the scan stopped at character 7: '1' is not the separator '/' after the month
2000/1/1 12:34:56.78|not in the calendar: day 0 is before the first of the month
1900/02/29 00:00:00.00|not in the calendar: February 29 of a common year (1900 is no leap year)
2000/13/01 00:00:00.00|not in the calendar: month 13 is outside 1 to 12
2000/00/01 00:00:00.00|not in the calendar: month 0 is outside 1 to 12
-999/01/01 00:00:00.00|year:        "-999", characters 0 to 3, is -999
2000/01/01 1,2"3|hours:       "1,", characters 11 to 12, is 1
2000/01/01 1,2"3|the scan stopped at character 13: '2' is not the separator ':' after the hours
2000/01/01|the scan stopped before the hours: the time part is empty
2000-01-01 12:34:56.78|the scan stopped at character 4: '-' is not the separator '/' after the year
TABLE
}

# Standard input explained line by line; a control character shown as
# \xNN, as in the table.
case_explain_reads_standard_input() {
  printf '2000/01/01\t12:34:56.78\n' | "${tool[@]}" --explain >"$work/out" 2>"$work/err"
  local status=$?
  if [ "$status" -ne 0 ] || ! tr -d '\r' <"$work/out" | grep -qxF '"2000/01/01\x0912:34:56.78"'; then
    fail "status $status"$'\n'"$(cat "$work/out" "$work/err")"
  fi
}

# A library that gives other results than the conversions explain: status 8.
case_explain_finds_a_library_that_differs() {
  "${tool[@]}" --explain --dll "$(broken wrong_answer)" "1582/10/04 00:00:00.00" >"$work/out" 2>"$work/err"
  local status=$?
  if [ "$status" -ne 8 ] || ! tr -d '\r' <"$work/out" | grep -q 'DTSToDate: .*; the library gives 2299160' ||
     ! grep -q 'the library gives other results than its conversions explain' "$work/err"; then
    fail "status $status"$'\n'"$(cat "$work/out" "$work/err")"
  fi
}

# An empty --dll does not load the default library.
case_empty_dll_is_a_usage_error() {
  expected_error="^dtshost: option --dll needs a path, and the one given is empty Try 'dtshost --help'"
  check 2 "" --dll ""
  check 2 "" --dll=
  check 2 "" --dll "" --list
  check 2 "" --dll= --list
}

# --dll loads exactly the file named, with an extension or without, and
# --list names the file that it loaded.
case_dll_loads_exactly_the_file_named() {
  mkdir "$work/copies"
  cp "$library" "$work/copies/noext"
  cp "$library" "$work/copies/partial.dll"
  cp "$library" "$work/copies/partial.so"
  local name
  for name in noext partial.dll partial.so; do
    "${tool[@]}" --list --dll "$work/copies/$name" >"$work/out" 2>"$work/err"
    tr -d '\r' <"$work/out" | head -n 1 | grep -Eq "copies[\\/]$name: interface version 1\.0" ||
      fail "--dll $name: $(cat "$work/out" "$work/err")"
  done
  expected_error="^dtshost: cannot load [^ ]*copies[\\/]partial: there is no such file"
  check 3 "" --list --dll "$work/copies/partial"
}

# A folder named in any language: the default library and --dll load, and
# the path comes out in UTF-8.
case_folder_named_in_any_language() {
  local folder="$work/é 日本"
  mkdir "$folder"
  cp "$program" "$library" "$folder/"
  tool[-1]="$folder/$(basename "$program")"
  local form
  for form in default dll; do
    if [ "$form" = default ]; then
      LC_ALL=C.UTF-8 "${tool[@]}" --list >"$work/out" 2>"$work/err"
    else
      LC_ALL=C.UTF-8 "${tool[@]}" --list --dll "$folder/$library_name" >"$work/out" 2>"$work/err"
    fi
    tr -d '\r' <"$work/out" | head -n 1 | grep -q "é 日本[\\/]$library_name: interface version 1\.0" ||
      fail "$form: $(cat "$work/out" "$work/err")"
  done
}

# A DateTimeString argument reaches the library as a host passes it: 8-bit
# text in the system's code page (é is byte E9 in the ANSI code page of
# wine's English locale), and the bytes themselves elsewhere.
case_datetimestring_arguments_reach_the_library_in_the_code_page() {
  LC_ALL=C.UTF-8 "${tool[@]}" --csv -f DTSToTS "2000/01/01 é" 2>"$work/err" | tr -d '\r' |
    tail -n 1 | od -An -tx1 | tr -d ' \n' >"$work/bytes"
  local expected_bytes
  expected_bytes=$([[ $program == *.exe ]] && echo 323030302f30312f303120e92ce90a ||
                   echo 323030302f30312f303120c3a92cc3a90a)
  [ "$(cat "$work/bytes")" = "$expected_bytes" ] || fail "bytes $(cat "$work/bytes"), $(cat "$work/err")"
}

# The widths come from the first 1000 rows of a file, whatever their length.
case_widths_from_the_first_rows_of_a_file() {
  local i
  for i in $(seq 349); do printf '2000/01/01 12:34:56.78%0200d\n' 0; done >"$work/rows"
  printf '2000/01/01 12:34:56.78%0230d\n' 0 >>"$work/rows"
  "${tool[@]}" -f DTSToSeconds <"$work/rows" >"$work/out" 2>"$work/err"
  # Every line, the titles' too, ends where the right-aligned numbers end.
  tr -d '\r' <"$work/out" | awk '{ print length($0) }' | sort -u >"$work/columns"
  [ "$(wc -l <"$work/columns")" -eq 1 ] || fail "lines of lengths $(paste -sd' ' "$work/columns")"
}

# Once the widths are chosen from the first rows, the rows long after them
# are laid out as those were: the same texts, among the first rows and
# after thirty thousand more, give the same lines, in every kind of cell
# (a control character shown escaped, UTF-8, a Julian and an invalid
# date, right-aligned numbers, a String's text, a failed call's status).
case_rows_after_the_widths_are_laid_out_as_the_first() {
  printf '%b\n' '2000/01/01 12:34:56.78' 'tab\there' '2000/01/01 12:34:56.78\xc3\xa9' '\x01\x7f' \
    '1582/10/10 10:10:10.10' '0000/02/29 00:00:00.00' ' 2000/01/01 1' '2000/13/01 00:00:00.00' >"$work/texts"
  local dll i
  for dll in "$library" "$(broken bad_calls)"; do
    { cat "$work/texts"; [ "$dll" = "$library" ] || echo '!'
      for i in $(seq 30000); do echo '2000/01/01 12:34:56.78'; done
      cat "$work/texts"; [ "$dll" = "$library" ] || echo '!'; } >"$work/in"
    local functions=()
    [ "$dll" = "$library" ] || functions=(-f DTSToTS -f DTSToSeconds)
    "${tool[@]}" --dll "$dll" "${functions[@]}" <"$work/in" 2>"$work/err" | tr -d '\r' >"$work/out"
    local count
    count=$(wc -l <"$work/texts")
    [ "$dll" = "$library" ] || count=$((count + 1))
    sed -n "2,$((count + 1))p" "$work/out" >"$work/first"
    tail -n "$count" "$work/out" >"$work/last"
    [ "$(wc -l <"$work/out")" -eq $((2 * count + 30001)) ] && [ -s "$work/first" ] &&
      cmp -s "$work/first" "$work/last" ||
      fail "$dll: $(wc -l <"$work/out") lines; $(diff "$work/first" "$work/last" | head -c 2000)"
  done
}

# A byte-order mark at the start of the input is skipped, and said once.
case_byte_order_mark_is_skipped_and_said() {
  expected='DateTimeString          DTSToSeconds
2000/01/01 12:34:56.78       4529678
2000/01/01 23:59:59.99       8639999'
  expected_error="^dtshost: standard input opens with a UTF-8 byte-order mark; it was skipped $"
  check 0 "\xEF\xBB\xBF2000/01/01 12:34:56.78\r\n2000/01/01 23:59:59.99\r\n" -f DTSToSeconds
}

# Read and write errors give the system's own reason, never a C library's
# stand-in: standard output or standard input closed.
case_closed_standard_streams_give_the_system_reason() {
  "${tool[@]}" "2000/01/01 12:34:56.78" >&- 2>"$work/err"
  local status=$?
  if [ "$status" -ne 5 ] || grep -q 'Input/output error' "$work/err" ||
     ! grep -Eq '^dtshost: cannot write standard output: [A-Z]' "$work/err"; then
    fail "standard output closed: status $status, $(cat "$work/err")"
  fi
  "${tool[@]}" -f DTSToS <&- >/dev/null 2>"$work/err"
  status=$?
  if [ "$status" -ne 4 ] || grep -q 'Invalid argument' "$work/err" ||
     ! grep -Eq '^dtshost: cannot read standard input: [A-Z]' "$work/err"; then
    fail "standard input closed: status $status, $(cat "$work/err")"
  fi
}

# UTF-8 text takes a column a character; other bytes a column a byte: the
# last text's three bytes are no valid UTF-8 (E9 begins a sequence that
# does not follow), so they take three columns.
case_widths_count_utf8_characters() {
  printf '2000/01/01 12:34:56.78\n2000/01/01 12:34:56.78\xc3\xa9\xc3\xa9\xc3\xa9\n2000/01/01 12:34:56.78\xc3\xa9\xe9\n' >"$work/in"
  printf '%s\n' 'DateTimeString             DTSToTimeString' \
    '2000/01/01 12:34:56.78     12:34:56.78' \
    '2000/01/01 12:34:56.78ééé  12:34:56.78ééé' >"$work/expected"
  printf '2000/01/01 12:34:56.78\xc3\xa9\xe9  12:34:56.78\xc3\xa9\xe9\n' >>"$work/expected"
  "${tool[@]}" -f DTSToTimeString <"$work/in" 2>"$work/err" | tr -d '\r' >"$work/out"
  cmp -s "$work/out" "$work/expected" || fail "$(diff "$work/expected" "$work/out" | od -c | head -20)"
}

# --explain states the rules that the guide gives, where a text's bytes alone
# would mislead: the 16-bit narrowing of a negative month or day, the dates
# that neither calendar has, the empty time part of a short text, and a
# control character by its name and code.
case_explain_states_the_rules_of_the_guide() {
  local text reason
  while IFS='|' read -r text reason; do
    text=$(printf '%b' "$text")
    "${tool[@]}" --explain "$text" >"$work/out" 2>"$work/err"
    local status=$?
    tr -d '\r' <"$work/out" >"$work/explained"
    if [ "$status" -ne 0 ] || ! grep -qxF -- "$reason" "$work/explained"; then
      fail "--explain \"$text\": status $status, no line \"$reason\""$'\n'"$(cat "$work/explained" "$work/err")"
    fi
  done <<'TABLE'
2000/-1/01|    month:       "-1", characters 5 to 6, is -1, narrowed to 16 bits: 65535
2000/-1/01|    not in the calendar: month 65535 is outside 1 to 12
2000/01/-1 00:00:00.00|    day:         "-1", characters 8 to 9, is -1, narrowed to 16 bits: 65535
1582/10/14 12:00:00.00|    neither calendar has the date: it is counted on the Julian calendar, and the day number stands for 1582-10-24
1582/10/10|  time part, from character 11: empty, since the text ends at character 10
200|  time part, from character 11: empty, since the text ends at character 3
2000/01/01 |  time part, from character 11
2000/01/01 |    the scan stopped before the hours: the text ends at character 11
2000\t01/01|    the scan stopped at character 4: TAB (byte 9) is not the separator '/' after the year
2000/01/01 12\x1b34|    the scan stopped at character 13: ESC (byte 27) is not the separator ':' after the hours
2000/01/01 12:34:56\x7f78|    the scan stopped at character 19: DEL (byte 127) is not the separator '.' after the seconds
TABLE
}

# A byte-order mark that a pipe delivers in two reads is skipped as well:
# its first byte, a pause, then the rest of it with the lines.
case_byte_order_mark_in_two_reads_is_skipped() {
  { printf '\xEF'; sleep 0.5; printf '\xBB\xBF2000/01/01 12:34:56.78\n'; } |
    "${tool[@]}" -f DTSToSeconds >"$work/out" 2>"$work/err"
  local status=$?
  local expected='DateTimeString          DTSToSeconds
2000/01/01 12:34:56.78       4529678'
  if [ "$status" -ne 0 ] || [ "$(tr -d '\r' <"$work/out")" != "$expected" ] ||
     ! grep -q 'opens with a UTF-8 byte-order mark; it was skipped' "$work/err"; then
    fail "status $status"$'\n'"$(cat "$work/out" "$work/err")"
  fi
}

# --compare: the same library in another folder, under the same file name,
# agrees on the reference set and on the texts given, of the arguments and
# of standard input; a copy that takes 2100 for a leap year differs, and the
# first differences are shown, each text once, with every difference
# counted; a fault in the other copy names it; a missing copy, or an option
# that --compare does not take, has its status.
case_compare_shows_the_first_differences() {
  mkdir -p "$work/old"
  cp "$library" "$work/old/"
  local status
  printf '2000/01/01 12:34:56.78\n1582/10/10\n' |
    "${tool[@]}" --compare "$work/old/$library_name" - "2100/02/29 12:00:00.00" >"$work/out" 2>"$work/err"
  status=$?
  tr -d '\r' <"$work/out" >"$work/agree"
  if [ "$status" -ne 0 ] || [ "$(sed -n 2p "$work/agree" | grep -c "^compared with .*old.$library_name$")" -ne 1 ] ||
     [ "$(sed -n '3,$p' "$work/agree")" != "the copies agree on the reference set and 3 texts given" ] || [ -s "$work/err" ]; then
    fail "the same copy: status $status"$'\n'"$(cat "$work/agree" "$work/err")"
  fi

  "${tool[@]}" --compare "$(broken leap_slip)" >"$work/out" 2>"$work/err"
  status=$?
  tr -d '\r' <"$work/out" >"$work/differ"
  # The count of DTSToD's differences, from the line of the reference set.
  local counted
  counted=$(sed -nE 's/^the reference set: [0-9]+ texts compared; calls that differ: DTSToD ([0-9]+), DTSToTS 0, DTSToS 0$/\1/p' "$work/differ")
  if [ "$status" -ne 8 ] || [ "$(grep -c '^differs  ' "$work/differ")" -ne 5 ] ||
     [ "$(sed -n 3p "$work/differ")" != 'differs  DTSToD "2100/02/29 00:00:00.00" gives -1, the other copy 2488128' ] ||
     [ "$(sort "$work/differ" | uniq -d)" != "" ] || [ -z "$counted" ] || [ "$counted" -le 5 ] ||
     [ "$(tail -n 1 "$work/differ")" != "the copies differ on $counted calls; the first 5 of each function are shown" ]; then
    fail "leap_slip: status $status"$'\n'"$(cat "$work/differ" "$work/err")"
  fi

  expected_error="^dtshost: the library faulted \(access violation\) in DTSToD of the other copy $"
  "${tool[@]}" --compare "$(broken bad_calls)" >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" -ne 9 ] || ! tr -d '\r' <"$work/err" | tr '\n' ' ' | grep -Eq "$expected_error"; then
    fail "bad_calls: status $status"$'\n'"$(cat "$work/out" "$work/err")"
  fi

  expected=""
  expected_error="^dtshost: cannot load .*nosuch"
  check 3 "" --compare "$work/nosuch.$library_name"
  expected_error="^dtshost: --list, --check, --explain and --compare are modes of their own; give one of them "
  check 2 "" --compare "$work/old/$library_name" --check
  expected_error="^dtshost: --compare compares all three functions; it takes no --function and no --csv "
  check 2 "" --compare "$work/old/$library_name" -f DTSToD
}

# The texts given come first, all of them, however many differ: those of
# the arguments, then those of standard input, the first 5 of them shown
# and every one counted; the reference set's own come after.
case_compare_compares_the_texts_given_first_and_always() {
  local status hour
  for hour in 1 2 3 4 5 6; do printf '2100/02/29 0%s:00:00.00\n' "$hour"; done |
    "${tool[@]}" --compare "$(broken leap_slip)" "2100/02/29 12:00:00.00" "2000/01/01 12:34:56.78" - >"$work/out" 2>"$work/err"
  status=$?
  tr -d '\r' <"$work/out" >"$work/differ"
  local shown
  shown=$(printf 'differs  DTSToD "2100/02/29 %s:00:00.00" gives -1, the other copy 2488128\n' 12 01 02 03 04)
  if [ "$status" -ne 8 ] || [ "$(sed -n 3,7p "$work/differ")" != "$shown" ] ||
     [ "$(grep -c '^differs  ' "$work/differ")" -ne 10 ] ||
     [ "$(grep -c '^the texts given: 8 compared; calls that differ: DTSToD 7, DTSToTS 0, DTSToS 0$' "$work/differ")" -ne 1 ] ||
     [ -s "$work/err" ]; then
    fail "status $status"$'\n'"$(cat "$work/differ" "$work/err")"
  fi
}

# Both copies are held to the records, as --check holds the library: a copy
# that writes a byte past DTSToD's slot differs from the real one on every
# text, as the other copy or as the library, whatever its results.
case_compare_holds_both_copies_to_the_records() {
  local copy status
  for copy in other library; do
    local -a arguments=(--compare "$(broken writes_past_slot)")
    [ "$copy" = other ] || arguments=(--compare "$library" --dll "$(broken writes_past_slot)")
    local blamed="the other copy"
    [ "$copy" = other ] || blamed="the library"
    "${tool[@]}" "${arguments[@]}" "2000/01/01 12:34:56.78" >"$work/out" 2>"$work/err"
    status=$?
    tr -d '\r' <"$work/out" >"$work/differ"
    if [ "$status" -ne 8 ] ||
       [ "$(sed -n 3p "$work/differ")" != "differs  DTSToD \"2000/01/01 12:34:56.78\" gives 2451544, the other copy 2451544; $blamed writes into the CallBlock outside its result" ] ||
       ! grep -Eq '^the reference set: ([0-9]+) texts compared; calls that differ: DTSToD \1, DTSToTS 0, DTSToS 0$' "$work/differ"; then
      fail "as $copy: status $status"$'\n'"$(cat "$work/differ" "$work/err")"
    fi
  done
}

# A copy that lacks an export is not usable, as the library or as the
# other copy, and nothing is compared.
case_compare_refuses_a_copy_that_lacks_an_export() {
  expected=""
  expected_error="^dtshost: [^ ]*broken_missing_export\.(dll|so): the library is not usable: it lacks the exports UFEndJob $"
  check 3 "" --compare "$(broken missing_export)" "2000/01/01 12:34:56.78"
  check 3 "" --compare "$library" --dll "$(broken missing_export)"
}

# --stop-after ends --compare with a copy that takes 20 ms a call, which
# would take days over the whole reference set: the texts given compared,
# then as much of the set as the bound leaves (on a busy machine, maybe
# none of it), and how far it got.
case_compare_stops_after_the_bound() {
  "${tool[@]}" --compare "$(broken slow)" --stop-after 3 "2000/01/01 12:34:56.78" >"$work/out" 2>"$work/err"
  local status=$?
  tr -d '\r' <"$work/out" >"$work/stopped"
  local compared total
  read -r compared total < <(sed -nE 's/^the reference set: ([0-9]+) of its ([0-9]+) texts compared when --stop-after 3 ended the comparison; no call differs$/\1 \2/p' "$work/stopped")
  if [ "$status" -ne 10 ] || [ "$(sed -n 3p "$work/stopped")" != "the texts given: 1 compared; no call differs" ] ||
     [ -z "$compared" ] || [ "$compared" -ge "$total" ] ||
     [ "$(tail -n 1 "$work/stopped")" != "the copies agree on every text compared, but not every text of the reference set was compared" ] ||
     [ -s "$work/err" ]; then
    fail "status $status"$'\n'"$(cat "$work/stopped" "$work/err")"
  fi
}

# screen FILE: the lines that what a terminal was sent (FILE) leaves on
# it, each as its carriage returns, overwrites and erasures leave it. By
# hand: col(1) takes a space for a move, not a write, and knows no
# erasure, so a line that the tool wiped would still show there. Of the
# escape sequences, the erasure to the line's end that a Windows console
# under wine writes is kept; the others, which move no character, go.
screen() {
  sed 's/\x1b\[K/\x01/g; s/\x1b\[[0-9;?]*[A-Za-z]//g' "$1" | awk '{
    line = ""; column = 0
    for (i = 1; i <= length($0); ++i) {
      c = substr($0, i, 1)
      if (c == "\r") { column = 0; continue }
      if (c == "\001") { line = substr(line, 1, column); continue }
      while (length(line) < column) line = line " "
      line = substr(line, 1, column) c substr(line, column + 2)
      ++column
    }
    print line
  }'
}

# On a terminal (script(1) gives the tool one) --compare shows how far the
# walk of the reference set has got, on standard error, each line written
# over the last, once a second; a pipe gets none (the case above). The
# line is wiped before the report goes on, so that the terminal is left
# with the report alone, each line of it whole from its start. The bound
# leaves the walk seconds to run, however busy the machine.
case_compare_shows_its_progress_on_a_terminal() {
  local command
  command=$(printf '%q ' "${tool[@]}" --compare "$(broken slow)" --stop-after 8)
  script -qec "$command" /dev/null </dev/null >"$work/typescript"
  local status=$?
  # A Windows console under wine adds its own escape sequences.
  local shown progress='dtshost: compared [0-9]+ of [0-9]+ texts of the reference set \([0-9]+%\)'
  shown=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/typescript" | tr '\r' '\n' | grep -oE "$progress" | wc -l)
  screen "$work/typescript" >"$work/screen"
  if [ "$status" -ne 10 ] || [ "$shown" -lt 1 ] || grep -qE "$progress" "$work/screen" ||
     ! grep -qE '^the reference set: [0-9]+ of its [0-9]+ texts compared when --stop-after 8 ' "$work/screen"; then
    fail "status $status, $shown progress lines; the terminal shows:"$'\n'"$(head -c 2000 "$work/screen")"$'\n'"$(head -c 3000 "$work/typescript" | od -c | head -40)"
  fi
}

# A fault in the library on a chosen line ends the tool with status 9 and
# one message that names the line and the export, after every row before
# it, whole: in the table the rows held for the widths (a fault on line 501)
# with the widths of those rows, or the rows after the widths were chosen
# (on line 5001); in CSV whole records. They are the rows that the real
# library gives for the lines before the fault; the faulting function is
# the last of its row, whose other cells are not written.
case_fault_keeps_every_row_before_it() {
  local line format status
  local -a flag
  awk 'BEGIN { for (i = 0; i < 10001; ++i)
    printf "%04d/%02d/%02d %02d:%02d:%02d.%02d\n", 1000 + i * 7 % 2000, 1 + i % 12, 1 + i % 31,
           i % 24, i % 60, i * 7 % 60, i % 100 }' >"$work/lines"
  for line in 501 5001; do
    sed "${line}s/^/#/" "$work/lines" >"$work/faulty"
    head -n $((line - 1)) "$work/lines" >"$work/before"
    for format in table csv; do
      flag=()
      [ "$format" = csv ] && flag=(--csv)
      "${tool[@]}" "${flag[@]}" <"$work/before" 2>&1 | tr -d '\r' >"$work/expected"
      "${tool[@]}" "${flag[@]}" --dll "$(broken faults_on_text)" <"$work/faulty" 2>"$work/err" |
        tr -d '\r' >"$work/out"
      status=${PIPESTATUS[0]}
      if [ "$status" -ne 9 ] || ! cmp -s "$work/out" "$work/expected" ||
         [ "$(tr -d '\r' <"$work/err")" != "dtshost: line $line: the library faulted (access violation) in DTSToS" ]; then
        fail "$format, fault on line $line: status $status, $(wc -l <"$work/out") lines for $line, $(cat "$work/err")"$'\n'"$(diff "$work/expected" "$work/out" | head -5)"
      fi
    done
  done
}

# A field that the scan does not reach is said to count as 0, in the date
# part and in the time part, and a field that it reads is not: the fields
# of each text that are not read, in order.
case_explain_says_a_field_not_read_counts_as_0() {
  local text fields status not_read
  while IFS='|' read -r text fields; do
    "${tool[@]}" --explain "$text" >"$work/out" 2>"$work/err"
    status=$?
    not_read=$(tr -d '\r' <"$work/out" | sed -n 's/^    \([a-z]*\): *not read, counts as 0$/\1/p' | paste -sd' ')
    if [ "$status" -ne 0 ] || [ "$not_read" != "$fields" ]; then
      fail "--explain \"$text\": status $status, not read: \"$not_read\", expected \"$fields\""$'\n'"$(cat "$work/out" "$work/err")"
    fi
  done <<'TABLE'
2000/01/01 12:34:56.78|
2000/01|day hours minutes seconds hundredths
2000/01/01 12:34|seconds hundredths
TABLE
}

# The longest line that fits is evaluated whole on standard input too, and
# the first one too long is refused: ended by LF, by CR LF, or by the end of
# the input.
case_longest_line_that_fits_on_standard_input() {
  local fits=${long:0:265}
  expected="DateTimeString,DTSToTimeString
$fits,${fits:11}
$fits,${fits:11}
$fits,${fits:11}"
  expected_error="^dtshost: line 2: cannot read this DateTimeString: it is 266 characters long; .* at most 265 characters $"
  check 1 "$fits\n$long\n$fits\r\n$fits" --csv -f DTSToTimeString
}

# Lines that reach the tool in pieces come out whole, through a pipe and
# from a file: the pieces, with a pause after each, cut a line in the middle,
# a CR LF between its CR and its LF, and the longest line that fits in two,
# and the last line has no line feed; in the file of blocks, a CR is the last
# byte of the first 64 KiB block and its LF the first of the next, and the
# longest line that fits spans the second boundary. Each line gives its time
# part, from character 11 on.
case_lines_in_pieces_and_across_blocks_come_out_whole() {
  local fits=${long:0:265} input how status
  local pieces=("2000/01/01 12:3" $'4:56.78\r' $'\n'"${fits:0:100}" "${fits:100}"$'\n2000/01/01 23:59:' "59.99")
  printf '%s' "${pieces[@]}" >"$work/pieces"
  {
    printf '2000/01/01 12:34:56.78\n%.0s' $(seq 2848)
    printf '2000/01/01 12:34:56.78 00000000\r\n'
    printf '2000/01/01 00:00:00.00\n%.0s' $(seq 2849)
    printf '%s\n2000/01/01 23:59:59.99' "$fits"
  } >"$work/blocks"
  [ "$(head -c 65536 "$work/blocks" | tail -c 1 | od -An -c | tr -d ' ')" = '\r' ] &&
    [ "$(head -c 131072 "$work/blocks" | tail -c 8)" = 2000/01/ ] || fail "the file of blocks is not laid out as it should be"
  for input in pieces blocks; do
    { printf 'DateTimeString,DTSToTimeString\n'; tr -d '\r' <"$work/$input" | awk '{ print $0 "," substr($0, 12) }'; } >"$work/expected"
    for how in pipe file; do
      if [ "$how" = file ]; then
        "${tool[@]}" --csv -f DTSToTS <"$work/$input" >"$work/out" 2>"$work/err"
        status=$?
      elif [ "$input" = pieces ]; then
        { for piece in "${pieces[@]}"; do printf '%s' "$piece"; sleep 0.3; done; } |
          "${tool[@]}" --csv -f DTSToTS >"$work/out" 2>"$work/err"
        status=$?
      else
        cat "$work/$input" | "${tool[@]}" --csv -f DTSToTS >"$work/out" 2>"$work/err"
        status=$?
      fi
      tr -d '\r' <"$work/out" >"$work/rows"
      if [ "$status" -ne 0 ] || [ -s "$work/err" ] || ! cmp -s "$work/expected" "$work/rows"; then
        fail "$input through a $how: status $status, $(head -c 1000 "$work/err")"$'\n'"$(diff "$work/expected" "$work/rows" | head -c 2000 | od -c | head -40)"
      fi
    done
  done
}

# A fault is named for what it is, in an evaluation and in --explain alike,
# and blamed on the library, with the status for a fault: on its export, or
# on a thread that it started; where the message says the text came from is
# for the cases of each mode, and a fault on another thread has none: the
# epilogue that would say it does not run there. Each copy faults in DTSToD
# on a text that opens with '!', thread_fault on a thread that DTSToD starts
# and waits for. Windows names an integer division by zero; Linux gives
# SIGFPE for any arithmetic fault.
case_faults_are_named_and_blamed_on_the_library_in_every_mode() {
  local copy linux windows blamed name place mode words status
  while IFS='|' read -r copy linux windows blamed; do
    name=$([[ $program == *.exe ]] && echo "$windows" || echo "$linux")
    place=$([[ $blamed == "in "* ]] && echo '(.*: )?')
    for mode in "-f DTSToDate" --explain; do
      read -ra words <<<"$mode"
      "${tool[@]}" "${words[@]}" --dll "$(broken "$copy")" "!" >/dev/null 2>"$work/err"
      status=$?
      if [ "$status" -ne 9 ] || ! tr -d '\r' <"$work/err" | grep -qxE "dtshost: ${place}the library faulted \($name\) $blamed"; then
        fail "$copy, $mode: status $status, expected 9 and \"$name\" $blamed: $(head -c 1000 "$work/err")"
      fi
    done
  done <<'TABLE'
bad_calls|access violation|access violation|in DTSToD
illegal_instruction|illegal instruction|illegal instruction|in DTSToD
divides_by_zero|arithmetic fault|division by zero|in DTSToD
thread_fault|access violation|access violation|on a thread that it started
TABLE
}

# Only a fault of the library is reported as one. On Linux a SIGSEGV that
# another process sends to the tool as it waits for standard input ends it
# by that signal, as the system's default action does. On Windows a copy
# that makes and handles an access violation of its own, inside
# IsBadReadPtr, is evaluated as the library is.
case_what_is_not_the_library_s_fault_is_left_to_the_system() {
  if [[ $program == *.exe ]]; then
    expected=$all_three
    check 0 "" --dll "$(broken handled_fault)" "2000/01/01 12:34:56.78"
    return
  fi
  # timeout sends the signal with kill(2) after a second; the input stays
  # open for three, and holds none of the test's own output open.
  timeout --preserve-status -k 5 -s SEGV 1 "$program" < <(sleep 3 2>/dev/null) >"$work/out" 2>"$work/err"
  local status=$?
  if [ "$status" -ne $((128 + 11)) ] || [ -s "$work/err" ]; then
    fail "status $status, expected $((128 + 11)) (SIGSEGV): $(head -c 1000 "$work/out" "$work/err")"
  fi
}

if [ "$(type -t "case_$case_name")" != function ]; then
  echo "host_tool_test: no case $case_name"
  exit 2
fi
"case_$case_name"
[ "$failures" -eq 0 ]

