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
set -u
case_name=$1
shift
tool=("$@")
program=${tool[-1]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
library_name=$([[ $program == *.exe ]] && echo dtsconv.dll || echo libdtsconv.so)
library=$(dirname "$program")/$library_name

expected=""
expected_error=""
unexpected_error=""

# fail WHAT: records a failure.
fail() {
  printf 'FAILED: %s\n' "$1"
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
    problems+="  standard output differs:"$'\n'"$(diff <(printf '%s\n' "$expected") "$work/out")"$'\n'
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
# a Julian date, a negative year, a date the calendar does not have, year 0.
case_column_on_standard_input() {
  expected='DateTimeString          DTSToDate  calendar date      DTSToTimeString  DTSToSeconds
2000/01/01 12:34:56.78    2451544  2000-01-01         12:34:56.78           4529678
1582/10/04 23:59:59.99    2299159  1582-10-04 Julian  23:59:59.99           8639999
-999/01/01 00:00:00.00    1356539  -999-01-01 Julian  00:00:00.00                 0
2000/02/30 00:00:00.00         -1  invalid            00:00:00.00                 0
0000/02/29 12:00:00.00    1721117  -1-03-01 Julian    12:00:00.00           4320000'
  check 0 "2000/01/01 12:34:56.78\r\n\n1582/10/04 23:59:59.99\n-999/01/01 00:00:00.00\n2000/02/30 00:00:00.00\n0000/02/29 12:00:00.00"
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

case_unknown_option() {
  expected_error="unknown option --bogus"
  check 2 "" --bogus
}

case_option_without_its_value() {
  expected_error="option --dll needs a value"
  check 2 "" --dll
}

case_list_takes_no_function_and_no_datetimestring() {
  expected_error="^dtshost: --list lists the catalogue; it takes no function and no DateTimeString"
  check 2 "" --list -f nope
  check 2 "" --list "2000/01/01 12:34:56.78"
}

# Loading: each failure names the full path and says what is wrong with it;
# the hint about --dll only when --dll was not given; no insert left unfilled.
case_library_that_is_not_there() {
  unexpected_error="--dll PATH|%1"
  expected_error="^dtshost: cannot load [^ ]*no-such-library: there is no such file \("
  check 3 "" --dll "$work/no-such-library" "2000/01/01 12:34:56.78"
}

case_folder_as_the_library() {
  mkdir "$work/folder"
  unexpected_error="--dll PATH|%1"
  expected_error="^dtshost: cannot load [^ ]*folder: it is a folder, not a library file \("
  check 3 "" --dll "$work/folder" "2000/01/01 12:34:56.78"
}

case_file_that_is_not_a_library() {
  printf 'not a library\n' >"$work/fake.dll"
  unexpected_error="--dll PATH|%1"
  expected_error="^dtshost: cannot load [^ ]*fake\.dll: it is not a 32-bit (DLL|shared library) \(.*fake\.dll"
  check 3 "" --dll "$work/fake.dll" "2000/01/01 12:34:56.78"
}

case_no_library_beside_the_tool() {
  run_alone
  expected_error="^dtshost: cannot load [^ ]*alone[\\/](dtsconv\.dll|libdtsconv\.so): there is no such file .*dtshost: put (dtsconv\.dll|libdtsconv\.so) beside dtshost, or give the library's path with --dll PATH"
  check 3 "" "2000/01/01 12:34:56.78"
}

# ... and the remedy that the message names.
case_library_named_with_dll() {
  run_alone
  expected='DateTimeString          DTSToSeconds
2000/01/01 12:34:56.78       4529678'
  check 0 "" --dll "$library" -f DTSToSeconds "2000/01/01 12:34:56.78"
}

# The copy beside the tool is loaded, not one in the current folder.
case_library_beside_the_tool_not_in_the_current_folder() {
  run_alone
  cp "$library" "$work/alone/"
  mkdir "$work/elsewhere"
  printf 'not a library\n' >"$work/elsewhere/$library_name"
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
  run_alone
  cp "$library" "$work/alone/"
  mkdir "$work/elsewhere"
  printf 'not a library\n' >"$work/elsewhere/$library_name"
  cd "$work/elsewhere" || return
  expected_error="^dtshost: cannot load [^ ]*elsewhere[\\/]$library_name: it is not a 32-bit"
  check 3 "" --dll "$library_name" --list
  cd - >/dev/null || return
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

case_argument_too_long_for_the_string_buffer() {
  expected='DateTimeString  DTSToDate  calendar date'
  expected_error="^dtshost: DateTimeString argument 1: cannot read this DateTimeString: it is 266"
  check 1 "" -f DTSToDate "$long"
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
# tool's processes (wine's included) stays under the bound, and every row
# comes out, the last one as it should.
case_million_lines_in_constant_memory() {
  local bound_kb memory_kb
  bound_kb=$([[ $program == *.exe ]] && echo 65536 || echo 16384)
  million_lines
  /usr/bin/time -f %M -o "$work/memory" "${tool[@]}" <"$work/million" 2>"$work/err" |
    tr -d '\r' | awk 'END { print NR; print }' >"$work/out"
  memory_kb=$(tail -n 1 "$work/memory")
  if [ "$(head -n 1 "$work/out")" != 1000001 ] ||
     [ "$(tail -n 1 "$work/out")" != "2999/04/08 15:39:33.99    2816519  2999-04-08         15:39:33.99           5637399" ] ||
     [ -s "$work/err" ] || [ "$memory_kb" -ge "$bound_kb" ]; then
    fail "$(cat "$work/out"), $memory_kb KB (bound $bound_kb KB), $(cat "$work/err")"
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

if [ "$(type -t "case_$case_name")" != function ]; then
  echo "host_tool_test: no case $case_name"
  exit 2
fi
"case_$case_name"
[ "$failures" -eq 0 ]
