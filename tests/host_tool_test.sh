#!/usr/bin/env bash
# host_tool_test.sh [RUNNER...] TOOL -- drive dtshost as a user would.
#
# Each case runs the tool with arguments and standard input, and compares its
# exit status and standard output exactly, and its standard error with a
# pattern. RUNNER (wine, for the Windows build) comes before TOOL. DTS_VERSION
# is the version that project() sets.
set -u
tool=("$@")
program=${tool[-1]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
count=0

# check NAME STATUS INPUT [ARGS...]: the expected standard output is in
# $expected (exact), the expected standard error, its lines joined by spaces,
# matches the extended regular expression $expected_error ("" means empty),
# and must not match $unexpected_error when that is set.
check() {
  local name=$1 status=$2 input=$3
  shift 3
  count=$((count + 1))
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
  if [ -n "$problems" ]; then
    printf 'FAILED: %s\n%s' "$name" "$problems"
    failures=$((failures + 1))
  fi
}

expected_error=""
unexpected_error=""

expected='DateTimeString          DTSToDate  calendar date  DTSToTimeString  DTSToSeconds
2000/01/01 12:34:56.78    2451544  2000-01-01     12:34:56.78           4529678'
check "all three functions on an argument" 0 "" "2000/01/01 12:34:56.78"

# A column of values on standard input: a CR LF line, an empty line (skipped),
# a Julian date, a negative year, a date the calendar does not have, year 0.
expected='DateTimeString          DTSToDate  calendar date      DTSToTimeString  DTSToSeconds
2000/01/01 12:34:56.78    2451544  2000-01-01         12:34:56.78           4529678
1582/10/04 23:59:59.99    2299159  1582-10-04 Julian  23:59:59.99           8639999
-999/01/01 00:00:00.00    1356539  -999-01-01 Julian  00:00:00.00                 0
2000/02/30 00:00:00.00         -1  invalid            00:00:00.00                 0
0000/02/29 12:00:00.00    1721117  -1-03-01 Julian    12:00:00.00           4320000'
check "a column on standard input" 0 \
  "2000/01/01 12:34:56.78\r\n\n1582/10/04 23:59:59.99\n-999/01/01 00:00:00.00\n2000/02/30 00:00:00.00\n0000/02/29 12:00:00.00"

expected='DateTimeString          DTSToDate  calendar date
-999/01/01 00:00:00.00    1356539  -999-01-01 Julian
1582/10/15 00:00:00.00    2299160  1582-10-15'
check "one function; a negative year is no option" 0 "" \
  --function DTSToDate "-999/01/01 00:00:00.00" "1582/10/15 00:00:00.00"

# Any case, or the entry point's export name; arguments first, then "-" input.
expected='DateTimeString          DTSToSeconds  DTSToTimeString
2000/01/01 12:34:56.78       4529678  12:34:56.78
2000/01/01 23:59:59.99       8639999  23:59:59.99'
check "functions by other names, arguments and standard input" 0 "2000/01/01 23:59:59.99\n" \
  -f dtstoseconds -f DTSToTS "2000/01/01 12:34:56.78" -

expected='DateTimeString,DTSToDate,calendar date,DTSToTimeString,DTSToSeconds
2000/01/01 12:34:56.78,2451544,2000-01-01,12:34:56.78,4529678
"2000/01/01 1,2""3",2451544,2000-01-01,"1,2""3",360000
2000/01/01  12:34:56.78,2451544,2000-01-01," 12:34:56.78",4529678'
check "CSV quotes what needs quotes" 0 "" \
  --csv "2000/01/01 12:34:56.78" '2000/01/01 1,2"3' "2000/01/01  12:34:56.78"

expected='DateTimeString             DTSToTimeString
2000/01/01 12:34\x0956.78  12:34\x0956.78'
check "control characters do not break the table" 0 "2000/01/01 12:34\t56.78\n" -f DTSToTimeString

expected='function,signature,template,example
DTSToDate,Date DTSToDate (String),DTSToDate (!),DTSToDate (DateTimeString)
DTSToTimeString,String DTSToTimeString (String),DTSToTimeString (!),DTSToTimeString (DateTimeString)
DTSToSeconds,Number DTSToSeconds (String),DTSToSeconds (!),DTSToSeconds (DateTimeString)'
check "the catalogue as CSV" 0 "" --list --csv

# The aligned list opens with the library and its interface version.
"${tool[@]}" --list >"$work/list" 2>&1
sed -i 's/\r$//' "$work/list"
count=$((count + 1))
if ! head -n 1 "$work/list" | grep -Eq 'dtsconv(\.dll|\.so): interface version 1\.0, 3 functions$' ||
   ! sed -n 3p "$work/list" | grep -q '^function  *signature  *template  *example$' ||
   ! sed -n 4p "$work/list" | grep -q '^DTSToDate  *Date DTSToDate (String)  *DTSToDate (!)  *DTSToDate (DateTimeString)$'; then
  printf 'FAILED: the aligned catalogue\n%s\n' "$(cat "$work/list")"
  failures=$((failures + 1))
fi

expected="dtshost ${DTS_VERSION:-unknown}"
check "--version" 0 "" --version

"${tool[@]}" --help >"$work/help" 2>&1
status=$?
count=$((count + 1))
for word in "usage: dtshost" "--function NAME" "--csv" "--list" "--dll PATH" "Exit status"; do
  if [ "$status" -ne 0 ] || ! grep -q -- "$word" "$work/help"; then
    printf 'FAILED: --help (status %d) lacks "%s"\n' "$status" "$word"
    failures=$((failures + 1))
    break
  fi
done

# The usual forms of an option's value, names in any case, and "--".
expected='DateTimeString          DTSToDate  calendar date
2000/01/01 12:34:56.78    2451544  2000-01-01'
for form in -fDTSToDate --function=DTSToDate "-f DTSTOD" "--function dtstod"; do
  read -ra words <<<"$form"
  check "the function given as $form" 0 "" "${words[@]}" "2000/01/01 12:34:56.78"
done
check "an option after a DateTimeString" 0 "" "2000/01/01 12:34:56.78" -f DTSToDate
expected='DateTimeString  DTSToSeconds
-f                         0
--csv                      0'
check "every argument after -- is a DateTimeString" 0 "" -f DTSToS -- -f --csv

expected=""
expected_error="^dtshost: the catalogue has no function DTSToWeek; it has DTSToDate \(entry point DTSToD\), DTSToTimeString \(entry point DTSToTS\), DTSToSeconds \(entry point DTSToS\) Try 'dtshost --help'"
check "a function the catalogue does not know" 2 "" -f DTSToWeek "2000/01/01 12:34:56.78"

expected_error="unknown option --bogus"
check "an unknown option" 2 "" --bogus
expected_error="option --dll needs a value"
check "an option without its value" 2 "" --dll
expected_error="^dtshost: --list lists the catalogue; it takes no function and no DateTimeString"
check "--list with a function" 2 "" --list -f nope
check "--list with a DateTimeString" 2 "" --list "2000/01/01 12:34:56.78"

# Loading: each failure names the full path and says what is wrong with it;
# the hint about --dll only when --dll was not given; no insert left unfilled.
mkdir "$work/folder"
printf 'not a library\n' >"$work/fake.dll"
unexpected_error="--dll PATH|%1"
expected_error="^dtshost: cannot load [^ ]*no-such-library: there is no such file \("
check "a library that is not there" 3 "" --dll "$work/no-such-library" "2000/01/01 12:34:56.78"
expected_error="^dtshost: cannot load [^ ]*folder: it is a folder, not a library file \("
check "a folder as the library" 3 "" --dll "$work/folder" "2000/01/01 12:34:56.78"
expected_error="^dtshost: cannot load [^ ]*fake\.dll: it is not a 32-bit (DLL|shared library) \(.*fake\.dll"
check "a file that is not a library" 3 "" --dll "$work/fake.dll" "2000/01/01 12:34:56.78"
unexpected_error=""

# The tool alone in a folder of its own: the library is not beside it.
mkdir "$work/alone"
cp "$program" "$work/alone/"
tool_alone=("${tool[@]}")
tool_alone[-1]="$work/alone/$(basename "$program")"
saved=("${tool[@]}")
tool=("${tool_alone[@]}")
expected_error="^dtshost: cannot load [^ ]*alone[\\/](dtsconv\.dll|libdtsconv\.so): there is no such file .*dtshost: put (dtsconv\.dll|libdtsconv\.so) beside dtshost, or give the library's path with --dll PATH"
check "no library beside the tool" 3 "" "2000/01/01 12:34:56.78"
# ... and the remedy that the message names.
library_name=$( [[ $program == *.exe ]] && echo dtsconv.dll || echo libdtsconv.so)
library=$(dirname "$program")/$library_name
expected='DateTimeString          DTSToSeconds
2000/01/01 12:34:56.78       4529678'
expected_error=""
check "the library named with --dll" 0 "" --dll "$library" -f DTSToSeconds "2000/01/01 12:34:56.78"

# The copy beside the tool is loaded, not one in the current folder; a bare
# name given to --dll is the one in the current folder.
cp "$library" "$work/alone/"
mkdir "$work/elsewhere"
cp "$work/fake.dll" "$work/elsewhere/$library_name"
cd "$work/elsewhere"
"${tool[@]}" --list >"$work/list" 2>&1
list_status=$?
sed -i 's/\r$//' "$work/list"
count=$((count + 1))
if [ "$list_status" -ne 0 ] ||
   ! head -n 1 "$work/list" | grep -Eq "^[^ ]*alone[\\/]$library_name: interface version 1\.0, 3 functions$"; then
  printf 'FAILED: the library beside the tool, not the one in the current folder (status %d)\n%s\n' \
    "$list_status" "$(cat "$work/list")"
  failures=$((failures + 1))
fi
expected=""
expected_error="^dtshost: cannot load [^ ]*elsewhere[\\/]$library_name: it is not a 32-bit"
check "a bare name given to --dll is in the current folder" 3 "" --dll "$library_name" --list
cd - >/dev/null
tool=("${saved[@]}")

# Lines that cannot be read are reported with their number; the rest are
# still evaluated and the exit status says that something was left out.
long=$(printf '2000/01/01 %0255d' 0)
expected='DateTimeString          DTSToDate  calendar date  DTSToTimeString  DTSToSeconds
2000/01/01 12:34:56.78    2451544  2000-01-01     12:34:56.78           4529678
2000/01/01 23:59:59.99    2451544  2000-01-01     23:59:59.99           8639999'
expected_error="^dtshost: line 2: cannot read this DateTimeString: it holds a NUL byte"
check "a line with a NUL byte" 1 "2000/01/01 12:34:56.78\n2000/01/01 12:\0000:00.00\n2000/01/01 23:59:59.99\n"
expected_error="^dtshost: line 2: cannot read this DateTimeString: it is 266 characters long; DTSToTimeString delivers the time part whole only for a DateTimeString of at most 265 characters $"
check "a line too long for the String buffer" 1 "2000/01/01 12:34:56.78\n$long\n2000/01/01 23:59:59.99\n"
expected='DateTimeString  DTSToDate  calendar date'
expected_error="^dtshost: DateTimeString argument 1: cannot read this DateTimeString: it is 266"
check "an argument too long for the String buffer" 1 "" -f DTSToDate "$long"

# The longest text that fits is evaluated whole.
fits=${long:0:265}
expected="DateTimeString,DTSToTimeString
$fits,${fits:11}"
expected_error=""
check "the longest text that fits" 0 "" --csv -f DTSToTimeString "$fits"

# A line longer than any block the tool reads at once is still counted whole.
huge=$(printf '2000/01/01 %0100000d' 0)
expected='DateTimeString          DTSToSeconds
2000/01/01 23:59:59.99       8639999'
expected_error="^dtshost: line 1: cannot read this DateTimeString: it is 100011 characters long;"
check "a line longer than a block" 1 "$huge\r\n2000/01/01 23:59:59.99\n" -f DTSToSeconds

# fail NAME: records a failure of a case that is not a check.
fail() {
  printf 'FAILED: %s\n' "$1"
  failures=$((failures + 1))
}

# A folder as standard input: reading it fails.
count=$((count + 1))
"${tool[@]}" -f DTSToSeconds <"$work/folder" >/dev/null 2>"$work/err"
status=$?
if [ "$status" -ne 4 ] || ! grep -q '^dtshost: cannot read standard input: ' "$work/err"; then
  fail "standard input that cannot be read: status $status, $(cat "$work/err")"
fi

# A write error ends the tool at once with its own status, in every mode.
for mode in "2000/01/01 12:34:56.78" --csv --list --help --version; do
  count=$((count + 1))
  printf '2000/01/01 12:34:56.78\n' | "${tool[@]}" $mode >/dev/full 2>"$work/err"
  status=$?
  if [ "$status" -ne 5 ] || ! grep -q '^dtshost: cannot write standard output: ' "$work/err"; then
    fail "$mode to /dev/full: status $status, $(cat "$work/err")"
  fi
done

# Rows come out as they are evaluated: the first one is there while the
# input is still open, in the table and in CSV. A write to the pipe is made
# in a subshell, so that a tool that has gone cannot end the test.
for mode in "-f DTSToSeconds" --csv; do
  count=$((count + 1))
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

# A million lines in constant memory: the largest resident set of the
# tool's processes (wine's included) stays under the bound, and every row
# comes out, the last one as it should.
count=$((count + 1))
bound_kb=$([[ $program == *.exe ]] && echo 65536 || echo 16384)
awk 'BEGIN { for (i = 0; i < 1000000; ++i)
  printf "%04d/%02d/%02d %02d:%02d:%02d.%02d\n", 1000 + i % 2000, 1 + i % 12, 1 + i % 28,
         i % 24, i % 60, i * 7 % 60, i % 100 }' >"$work/million"
/usr/bin/time -f %M -o "$work/memory" "${tool[@]}" <"$work/million" 2>"$work/err" |
  tr -d '\r' | awk 'END { print NR; print }' >"$work/out"
memory_kb=$(tail -n 1 "$work/memory")
if [ "$(head -n 1 "$work/out")" != 1000001 ] ||
   [ "$(tail -n 1 "$work/out")" != "2999/04/08 15:39:33.99    2816519  2999-04-08         15:39:33.99           5637399" ] ||
   [ -s "$work/err" ] || [ "$memory_kb" -ge "$bound_kb" ]; then
  fail "a million lines: $(cat "$work/out"), $memory_kb KB (bound $bound_kb KB), $(cat "$work/err")"
fi

# A closed pipe is a write error too.
count=$((count + 1))
"${tool[@]}" --csv <"$work/million" 2>"$work/err" | head -n 1 >/dev/null
status=${PIPESTATUS[0]}
if [ "$status" -ne 5 ] || ! grep -q '^dtshost: cannot write standard output: Broken pipe' "$work/err"; then
  fail "a closed pipe: status $status, $(cat "$work/err")"
fi

echo "host_tool_test: $((count - failures)) of $count cases passed"
[ "$failures" -eq 0 ]
