#!/usr/bin/env bash
# check_faults_test.sh CASE [RUNNER...] TOOL -- dtshost against broken copies of the library.
#
# CASE is "fault_NAME", one row of the table below, or another case of
# this file (a function case_CASE). CMake registers each row and each case
# as a test of its own. Each copy of the library, broken_NAME beside TOOL,
# has one fault (tests/broken_library.cpp); --check must fail exactly the
# checks that the row names, the first of them with the row's line, and
# exit with 8. Every run is bounded in time and in output.
set -u
shopt -s extglob
case_name=$1
shift
tool=("$@")
program=${tool[-1]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
extension=$([[ $program == *.exe ]] && echo dll || echo so)

fail() {
  printf 'FAILED: %s\n' "$1"
  failures=$((failures + 1))
}

# bounded ARGS...: the tool, at most 180 s, its standard output in
# $work/out and its standard error in $work/err, each at most 128 KiB
# (ulimit -f counts blocks of 1024 bytes in bash); a process of its own,
# timeout's, where the limit is set.
bounded() {
  (
    ulimit -f 128
    exec timeout 180 "${tool[@]}" "$@" >"$work/out" 2>"$work/err"
  )
}

# run ARGS...: bounded, CR LF read as LF; the exit status in $status.
run() {
  bounded "$@"
  status=$?
  sed -i 's/\r$//' "$work/out" "$work/err"
}

# run_on_standard_streams_only ARGS...: run, with every descriptor above
# the standard streams closed first, so that a descriptor that a process
# started by the library holds can only have come from the tool.
run_on_standard_streams_only() {
  (
    for fd in /proc/"$BASHPID"/fd/*; do
      fd=${fd##*/}
      [ "$fd" -gt 2 ] && eval "exec $fd>&-"
    done
    run "$@"
    exit "$status"
  )
  status=$?
}

broken() {
  printf '%s/broken_%s.%s' "$(dirname "$program")" "$1" "$extension"
}

# fault|where|the checks it fails|the first failing check's line
# where: all, linux or windows, the systems where the row holds. The line
# is a pattern of bash (extglob): a C++ run time of the library's own, as
# clang's build of the copy has, may abort with no word of what it threw.
faults() {
  cat <<'TABLE'
ebx|all|registers,reference|DTSToD changes EBX on "2000/01/01 12:34:56.78"
esi|all|registers,reference|DTSToD changes ESI on "2000/01/01 12:34:56.78"
edi|all|registers,reference|DTSToD changes EDI on "2000/01/01 12:34:56.78"
ebp|all|registers,reference|DTSToD changes EBP on "2000/01/01 12:34:56.78"
direction|all|registers,reference|DTSToD leaves the direction flag set on "2000/01/01 12:34:56.78"
control_word|all|registers,reference|DTSToD changes the x87 control word on "2000/01/01 12:34:56.78"
mxcsr|all|registers,reference|DTSToD changes MXCSR on "2000/01/01 12:34:56.78"
x87_stack|all|registers,reference|DTSToD leaves values on the x87 register stack on "2000/01/01 12:34:56.78"
x87_hidden|all|registers,reference|DTSToD leaves values on the x87 register stack on "2000/01/01 12:34:56.78"
stack|all|stack,reference|DTSToS leaves the stack 4 bytes off: it is not stdcall
exit0|all|record discipline|DTSToTS ended the process with status 0
abort|linux|record discipline|DTSToTS ended the process with signal 6 (SIGABRT)
abort|windows|record discipline|DTSToTS ended the process with status 3
throw|linux|record discipline|DTSToTS raised a C++ exception
throw|windows|record discipline|DTSToTS @(raised a C++ exception|ended the process with status 3)
raise|windows|record discipline|DTSToTS raised exception 0xE06D7363 (a C++ exception)
int3|linux|record discipline|DTSToTS ended the process with signal 5 (SIGTRAP, a breakpoint)
int3|windows|record discipline|DTSToTS raised exception 0x80000003 (a breakpoint)
hang|all|record discipline|DTSToTS did not return within 30 s
recursion|linux|record discipline|the library faulted (access violation) in DTSToTS
recursion|windows|record discipline|the library faulted (stack overflow) in DTSToTS
thread|all|threads|the library started a thread: the process has 2 threads, and had 1 before it loaded it
thread_fault|all|reference|the library faulted (access violation) on a thread that it started
memory|all|memory|the process grew by * KiB over 100000 calls of each function
huge_catalogue|all|catalogue|the definitions are not closed by three 0 words after 3
writes_past_slot|all|record discipline|DTSToD writes outside the return slot of the CallBlock
leap_slip|all|reference|DTSToD "2100/02/29 00:00:00.00" gives 2488128, the reference -1
bad_calls|all|reference|the library faulted (access violation) in DTSToD
wrong_answer|all|known answers,reference|DTSToD "1582/10/04 23:59:59.99" gives 2299160, not 2299159
catalogue|all|catalogue,catalogue stability|the library faulted (access violation) in UFGetFunctionDefStrings
no_examples|all|catalogue,catalogue stability|UFGetFunctionExamples gives no descriptor
missing_export|all|exports,lifecycle,stack,registers,threads|missing: UFEndJob
lifecycle|all|lifecycle|UFInitialize does not return 0
version|all|interface version|UFGetVersion gives 2.0, not 1.0
missing_parameter|all|missing parameters|DTSToS with no ParamEntry gives status 0
error_text|all|error texts|the text for NoError is "Fine.", not "No Error."
page_end|all|page end,reference|DTSToTS gives another result for "2000/01/01 12:34:56.78" at the end of a page
worked_row|all|known answers|DTSToD "1600/02/29 06:00:00.00" gives 2305507, not 2305506
worked_row_at_page_end|all|page end|DTSToTS gives another result for "9999/12/31 23:59:59.99" at the end of a page
ordinals|windows|exports|ordinals: DTSToD is not @1, DTSToS is not @2
job_result|all|lifecycle|DTSToS gives 4529679.000000 in a job and 4529678.000000 after UFTerminate
string_slot|all|record discipline|DTSToTS changes the buffer's address in the return slot
writes_entry|all|record discipline|DTSToS writes into the ParamEntry
past_nul|all|record discipline,reference|DTSToTS writes past the NUL of its result
past_buffer|all|record discipline,reference|DTSToTS writes outside its buffer
stale_buffer|all|record discipline|DTSToS writes into a buffer not its own
short_cut|all|record discipline,reference|DTSToTS does not give the time part cut to 254 characters and a NUL
catalogue_drift|all|catalogue stability|the text of error 6 changed where it stands after +([0-9]) calls of each entry point: "Parameter MissinG.", first "Parameter Missing."
catalogue_swap|all|catalogue stability|UFGetFunctionTemplates entry 1 is "DTSToDate (?)" after +([0-9]) calls of each entry point, first "DTSToDate (!)"
catalogue_moves|all|catalogue stability|UFGetFunctionTemplates entry 1 changed where it stands after +([0-9]) calls of each entry point: "XTSToDate (!)", first "DTSToDate (!)"
early_memory|all|memory|the process grew by * KiB over 100000 calls of each function
no_descriptors|linux|threads,memory|cannot count the threads of the process: the system does not say
load_state|all|notifications|loading the library changes MXCSR
thread_attach_state|windows|notifications|the entry point at DLL_THREAD_ATTACH changes the x87 control word
thread_detach_state|windows|notifications|TLS callback +([0-9]) at DLL_THREAD_DETACH changes MXCSR
constructor|linux|exports,lifecycle,interface version,catalogue,known answers,record discipline,missing parameters,error texts,catalogue stability,stack,registers,page end,reference,threads,memory,notifications|loading the library ended the process with signal 11 (SIGSEGV)
ordinal_only|windows|exports,lifecycle,interface version,catalogue,known answers,record discipline,missing parameters,error texts,catalogue stability,stack,registers,page end,reference,threads,memory|by ordinal only: DTSToD, DTSToS, DTSToTS, UFEndJob, UFErrorRecovery, UFGetFunctionDefStrings, UFGetFunctionExamples, UFGetFunctionTemplates, UFGetVersion, UFInitialize, UFStartJob, UFTerminate
writes_above|all|stack,reference|DTSToD writes the caller's stack above its arguments
needs_alignment|all|stack,registers,reference|the library faulted (access violation) in DTSToD
job_registers|all|registers|UFStartJob changes ESI
job_stack|all|stack|UFEndJob writes the caller's stack above its arguments
writes_text|all|known answers,record discipline,catalogue stability,stack,registers,page end,threads,memory|the library wrote into the DateTimeString that it was given, which is read-only, in DTSToTS
x87_in_1900|all|reference|DTSToD "1900/01/01 *" gives 2415020 and breaks the calling convention (leaves values on the x87 register stack), the reference 2415020
TABLE
}

system=$([ "$extension" = dll ] && echo windows || echo linux)

# One row: the checks that fail, and the line of the first (a copy has one
# row on each system: the build refuses a second).
check_fault() {
  local fault=$1 rows=0 where checks line
  while IFS='|' read -r name where checks line; do
    [ "$name" = "$fault" ] && { [ "$where" = all ] || [ "$where" = "$system" ]; } || continue
    rows=$((rows + 1))
    # The default limit: it bounds each call, not a check, so it leaves
    # room for any call on a machine busy with every other test; the copy
    # that hangs waits out one limit.
    run --check --dll "$(broken "$fault")"
    local failed first
    failed=$(sed -n 's/^FAIL  \([^:]*\):.*/\1/p' "$work/out" | paste -sd,)
    first=$(sed -n 's/^FAIL  [^:]*: //p' "$work/out" | head -n 1)
    # shellcheck disable=SC2053 # the row's line is a pattern
    if [ "$status" -ne 8 ] || [ "$failed" != "$checks" ] || [[ $first != $line ]] ||
       ! tail -n 1 "$work/out" | grep -Eqx '[0-9]+ of [0-9]+ checks failed'; then
      fail "$fault: status $status, failed: $failed, expected: $checks"$'\n'"line: $first"$'\n'"expected: $line"$'\n'"$(cat "$work/out" "$work/err")"
    fi
  done < <(faults; worker_faults)
  [ "$rows" -gt 0 ] || fail "no row of the table for $fault on $system"
}

# In evaluation a broken rule of the calling convention ends the tool as a
# fault does: the rows before it written, status 9 and a message that names
# the argument, the export, the rule and the text.
case_evaluation_stops_at_a_broken_rule() {
  local fault rule
  while IFS='|' read -r fault rule; do
    run --dll "$(broken "$fault")" -f DTSToDate "2000/01/01 12:34:56.78"
    if [ "$status" -ne 9 ] ||
       [ "$(cat "$work/out")" != "DateTimeString  DTSToDate  calendar date" ] ||
       [ "$(cat "$work/err")" != "dtshost: DateTimeString argument 1: the library broke the calling convention ($rule) in DTSToD on \"2000/01/01 12:34:56.78\"" ]; then
      fail "$fault: status $status"$'\n'"$(cat "$work/out" "$work/err")"
    fi
  done <<'TABLE'
ebx|changes EBX
ebp|changes EBP
direction|leaves the direction flag set
x87_stack|leaves values on the x87 register stack
x87_hidden|leaves values on the x87 register stack
mxcsr|changes MXCSR
writes_above|writes the caller's stack above its arguments
TABLE
}

# Evaluation judges every call, not the first alone: a copy that breaks a
# rule on the dates of 1900 only, on a later line and in either format,
# ends it there with status 9, the rows before it as the library's own
# copy writes them.
case_evaluation_judges_every_call() {
  local texts=("2000/01/01 12:34:56.78" "1999/12/31 23:59:59.99") format flags expected
  for format in csv aligned; do
    flags=(-f DTSToDate)
    [ "$format" = csv ] && flags+=(--csv)
    run "${flags[@]}" "${texts[@]}"
    expected=$(cat "$work/out")
    run --dll "$(broken x87_in_1900)" "${flags[@]}" "${texts[@]}" "1900/01/01 00:00:00.00"
    if [ "$status" -ne 9 ] || [ "$(cat "$work/out")" != "$expected" ] ||
       [ "$(cat "$work/err")" != "dtshost: DateTimeString argument 3: the library broke the calling convention (leaves values on the x87 register stack) in DTSToD on \"1900/01/01 00:00:00.00\"" ]; then
      fail "$format: status $status"$'\n'"$(cat "$work/out" "$work/err")"$'\n'"expected: $expected"
    fi
  done
}

# --compare judges every call through the probe as --check does: a copy
# that breaks a rule of the calling convention, on every text or on the
# dates of 1900 alone, differs from the library, with the rule and the text:
# first on the text given, which --compare compares first.
case_compare_counts_a_broken_rule_as_a_difference() {
  local fault line
  while IFS='|' read -r fault line; do
    run --compare "$(broken "$fault")" "1900/01/01 00:00:00.00"
    # shellcheck disable=SC2053 # the line is a pattern
    if [ "$status" -ne 8 ] || [[ $(sed -n 3p "$work/out") != $line ]]; then
      fail "$fault: status $status"$'\n'"expected: $line"$'\n'"$(head -n 5 "$work/out")"$'\n'"$(cat "$work/err")"
    fi
  done <<'TABLE'
stack|differs  DTSToS "1900/01/01 00:00:00.00" gives 0, the other copy 0 and breaks the calling convention (leaves the stack 4 bytes off: it is not stdcall)
writes_above|differs  DTSToD "1900/01/01 00:00:00.00" gives 2415020, the other copy 2415020 and breaks the calling convention (writes the caller's stack above its arguments)
x87_in_1900|differs  DTSToD "1900/01/01 *" gives 2415020, the other copy 2415020 and breaks the calling convention (leaves values on the x87 register stack)
TABLE
}

# A catalogue of any size is read within bounds: a clear failure.
case_huge_catalogue_is_not_usable() {
  run --list --dll "$(broken huge_catalogue)"
  if [ "$status" -ne 3 ] || ! grep -Eq '^dtshost: .*broken_huge_catalogue\.(dll|so): the library is not usable: the list that UFGetFunctionTemplates gives is not closed within 64 entries$' "$work/err"; then
    fail "status $status"$'\n'"$(cat "$work/out" "$work/err")"
  fi
}

# --time-limit takes 1 to 3600 seconds.
case_time_limit_option() {
  local arguments message
  while IFS='|' read -r arguments message; do
    # shellcheck disable=SC2086 # the arguments are words
    run $arguments
    if [ "$status" -ne 2 ] || [ "$(head -n 1 "$work/err")" != "dtshost: $message" ]; then
      fail "$arguments: status $status"$'\n'"$(cat "$work/err")"
    fi
  done <<'TABLE'
--check --time-limit 0|option --time-limit needs a whole number of seconds from 1 to 3600, not "0"
--check --time-limit 3601|option --time-limit needs a whole number of seconds from 1 to 3600, not "3601"
--check --time-limit 1s|option --time-limit needs a whole number of seconds from 1 to 3600, not "1s"
TABLE
  # Long enough for a worker to start under wine on a loaded machine.
  run --check --time-limit 8 --dll "$(broken hang)"
  grep -qx 'FAIL  record discipline: DTSToTS did not return within 8 s' "$work/out" ||
    fail "--time-limit 8: $(cat "$work/out")"
}

# --compare runs both copies in a worker: whatever a copy does there ends
# the worker, not the tool, which writes every line found before, names
# the text given, the copy and the export that ran, and exits with 9. Each
# copy misbehaves on a text that opens with "!!", which the reference set
# does not hold; the copy with the worked row's fault differs on that row
# first.
case_compare_names_the_copy_that_ends_it() {
  local library other limit message
  while IFS='|' read -r library other limit message; do
    [ -n "$message" ] || continue
    local -a arguments=(--compare "$(broken "$other")" --dll "$(broken "$library")")
    [ -z "$limit" ] || arguments+=(--time-limit "$limit")
    run "${arguments[@]}" "1600/02/29 06:00:00.00" '!!'
    local differences=""
    [ "$library" != worked_row ] ||
      differences='differs  DTSToD "1600/02/29 06:00:00.00" gives 2305507, the other copy 2305506'
    # shellcheck disable=SC2053 # the message is a pattern
    if [ "$status" -ne 9 ] || [[ $(sed -n 1p "$work/out") != *broken_$library.$extension ]] ||
       [[ $(sed -n 2p "$work/out") != "compared with "*broken_$other.$extension ]] ||
       [ "$(sed -n '3,$p' "$work/out")" != "$differences" ] ||
       [[ $(head -n 1 "$work/err") != "dtshost: "$message ]]; then
      fail "$library, $other: status $status"$'\n'"$(cat "$work/out" "$work/err")"
    fi
  done <<TABLE
worked_row|exit0||DateTimeString argument 2: DTSToTS of the other copy on "!!" ended the process with status 0
hang|worked_row_at_page_end|8|DateTimeString argument 2: DTSToTS on "!!" did not return within 8 s
worked_row_at_page_end|throw||DateTimeString argument 2: DTSToTS of the other copy on "!!" $([ "$system" = windows ] && echo '@(raised exception 0xE06D7363 \(a C++ exception\)|raised a C++ exception|ended the process with status 3)' || echo 'raised a C++ exception')
TABLE
  # A copy whose constructor faults as it loads, before any line (Windows
  # refuses to load it: the case below).
  [ "$system" = linux ] || return
  run --compare "$(broken constructor)" --dll "$(broken worked_row)"
  if [ "$status" -ne 9 ] || [ -s "$work/out" ] ||
     [ "$(cat "$work/err")" != "dtshost: loading the other copy ended the process with signal 11 (SIGSEGV)" ]; then
    fail "constructor: status $status"$'\n'"$(cat "$work/out" "$work/err")"
  fi
}

# A copy that ends the worker on one text of the reference set, by an exit
# or a hang, is named with that text, in --check's reference check and in
# --compare's walk of the set: the first text that opens with '%'.
# mode|fault|the line that names it
case_a_reference_text_that_ends_the_worker_is_named() {
  local mode fault line
  while IFS='|' read -r mode fault line; do
    if [ "$mode" = check ]; then
      run --check --time-limit 8 --dll "$(broken "$fault")"
      if [ "$status" -ne 8 ] || [ "$(grep '^FAIL' "$work/out")" != "$line" ]; then
        fail "--check $fault: status $status"$'\n'"expected: $line"$'\n'"$(cat "$work/out" "$work/err")"
      fi
    else
      run --compare "$(broken "$fault")" --time-limit 8
      if [ "$status" -ne 9 ] || [ "$(head -n 1 "$work/err")" != "$line" ]; then
        fail "--compare $fault: status $status"$'\n'"expected: $line"$'\n'"$(cat "$work/out" "$work/err")"
      fi
    fi
  done <<'TABLE'
check|hang_on_text|FAIL  reference: DTSToD on "%000/01/01 12:34:56.78" did not return within 8 s
compare|own_handler|dtshost: DTSToD of the other copy on "%000/01/01 12:34:56.78" ended the process with status 0
compare|hang_on_text|dtshost: DTSToD of the other copy on "%000/01/01 12:34:56.78" did not return within 8 s
TABLE
}

# --check on a library that cannot be loaded: the reason, and status 3. On
# Windows the system refuses a library whose constructor faults.
case_check_of_a_library_that_does_not_load() {
  local library reason
  while IFS='|' read -r library reason; do
    [ -n "$reason" ] || continue
    run --check --dll "$library"
    if [ "$status" -ne 3 ] || [ -s "$work/out" ] ||
       ! grep -Eq "^dtshost: cannot load .*: $reason" "$work/err"; then
      fail "$library: status $status"$'\n'"$(cat "$work/out" "$work/err")"
    fi
  done <<TABLE
$work/no-such-library|there is no such file
$(broken constructor)|$([ "$system" = windows ] && echo 'the system refused it \(error 998')
TABLE
}

# What the tool's worker must survive. The library runs in a worker, never
# in the process that reports, whose reports travel on a channel of their
# own: a copy that takes the process's fault handling, ends the process as
# it is unloaded, or writes a report's words and ends the process, fails
# every check that it ends. fault|where|the checks it fails|the first line.
worker_faults() {
  cat <<'TABLE'
own_handler|all|reference|DTSToD on "%000/01/01 12:34:56.78" ended the process with status 0
exit_at_unload|all|exports,lifecycle,interface version,catalogue,known answers,record discipline,missing parameters,error texts,catalogue stability,stack,registers,page end,reference,threads,memory,notifications|unloading the library ended the process with status 0
forged_report|all|known answers,record discipline,catalogue stability,stack,registers,page end,reference,threads,memory|DTSToD ended the process with status 0
TABLE
}

# A copy that ends the process as it is unloaded fails each check with
# that said, whatever export the check called last: none runs then.
case_exit_at_unload_is_blamed_on_the_unloading() {
  run --check --dll "$(broken exit_at_unload)"
  local reasons
  reasons=$(sed -n 's/^FAIL  [^:]*: //p' "$work/out" | sort | uniq -c)
  if [ "$status" -ne 8 ] ||
     ! [[ $reasons =~ ^\ *[0-9]+\ unloading\ the\ library\ ended\ the\ process\ with\ status\ 0$ ]]; then
    fail "status $status"$'\n'"$(cat "$work/out" "$work/err")"
  fi
}

# A copy whose exports have ordinals but no names (Windows) is called by
# no check: each that would call one says that it did not run, and the
# first export that it would call, with that export's ordinal.
case_ordinal_only_is_called_by_no_check() {
  [ "$system" = windows ] || return
  run --check --dll "$(broken ordinal_only)"
  local called
  called=$(grep '^FAIL  ' "$work/out" | grep -v '^FAIL  exports: ' | grep -v ': not run: ')
  if [ "$status" -ne 8 ] || [ "$(grep -c '^FAIL  ' "$work/out")" -lt 2 ] || [ -n "$called" ] ||
     ! grep -qx 'FAIL  lifecycle: not run: the library does not export UFInitialize by name, only by ordinal 10' "$work/out" ||
     ! grep -qx 'FAIL  known answers: not run: the library does not export DTSToD by name, only by ordinal 1' "$work/out"; then
    fail "status $status"$'\n'"$(cat "$work/out" "$work/err")"
  fi
}

# lines COUNT TEXT...: COUNT worked lines, then each TEXT, one a line.
lines() {
  local count=$1
  shift
  yes '2000/01/01 12:34:56.78' | head -n "$count"
  printf '%s\n' "$@"
}

# In evaluation a copy that ends the worker, or that writes past the end
# of its String buffer, loses no row: every row before the line that ran
# is written as the real library's run writes it, and a message names the
# line, the export and the text, with status 9.
# fault|format option|worked lines before|text that ends it|the message
case_evaluation_keeps_every_row_before_the_end() {
  local fault option count text message expected
  while IFS='|' read -r fault option count text message; do
    lines "$count" "$text" '2000/01/01' >"$work/in"
    # The real library's rows for the lines before.
    (
      ulimit -f 2048
      timeout 120 "${tool[@]}" $option <"$work/in" 2>/dev/null | head -n "$((count + 1))" >"$work/expected"
    )
    sed -i 's/\r$//' "$work/expected"
    (
      ulimit -f 2048
      timeout 120 "${tool[@]}" --dll "$(broken "$fault")" $option <"$work/in" >"$work/out" 2>"$work/err"
    )
    status=$?
    sed -i 's/\r$//' "$work/out" "$work/err"
    if [ "$status" -ne 9 ] || ! cmp -s "$work/out" "$work/expected" ||
       [ "$(head -n 1 "$work/err")" != "dtshost: $message" ]; then
      fail "$fault $option: status $status, $(wc -l <"$work/out") lines of $((count + 1))"$'\n'"$(head -c 2000 "$work/err")"
    fi
  done <<'TABLE'
own_handler|--csv|5000|%bad|line 5001: DTSToD on "%bad" ended the process with status 0
own_handler||5000|%bad|line 5001: DTSToD on "%bad" ended the process with status 0
own_handler||3|%bad|line 4: DTSToD on "%bad" ended the process with status 0
own_handler||3|%9|line 4: DTSToD on "%9" ended the process with status 9
hang_on_text|--csv|3|%hang|line 4: DTSToD on "%hang" did not return within 30 s
hang_on_text|--time-limit=03|3|%hang|line 4: DTSToD on "%hang" did not return within 3 s
past_buffer|--csv|3|&past|line 4: the library wrote past the end of the String buffer in DTSToTS on "&past"
past_buffer||3|&!status|line 4: the library wrote past the end of the String buffer in DTSToTS on "&!status"
TABLE
  # A copy that ends the process as it is unloaded: every row, then the end named.
  lines 3 >"$work/in"
  timeout 120 "${tool[@]}" <"$work/in" >"$work/expected" 2>/dev/null
  run --dll "$(broken exit_at_unload)" <"$work/in"
  sed -i 's/\r$//' "$work/expected"
  if [ "$status" -ne 9 ] || ! cmp -s "$work/out" "$work/expected" ||
     [ "$(cat "$work/err")" != "dtshost: unloading the library ended the process with status 0" ]; then
    fail "exit_at_unload: status $status"$'\n'"$(cat "$work/out" "$work/err")"
  fi
}

# A copy that writes a report's words and ends the process: its words are
# passed on as the library's, marked so, and never taken for the worker's.
case_forged_report_is_the_library_s_output() {
  run --dll "$(broken forged_report)" -f DTSToDate "2000/01/01 12:34:56.78"
  local expected='dtshost: DateTimeString argument 1: DTSToD on "2000/01/01 12:34:56.78" ended the process with status 0
dtshost: the library wrote: = pass
dtshost: the library wrote: #0
dtshost: the library wrote: @ x'
  if [ "$status" -ne 9 ] || [ "$(cat "$work/out")" != "DateTimeString  DTSToDate  calendar date" ] ||
     [ "$(cat "$work/err")" != "$expected" ]; then
    fail "status $status"$'\n'"$(cat "$work/out" "$work/err")"
  fi
}

# A copy that writes much and ends the process: every line that it wrote
# is shown after the end is named. On Linux the tool is stopped while the
# worker writes and ends, so that the tool finds the end with the words
# still in the pipe.
case_every_word_of_a_library_that_ends_is_shown() {
  if [ "$system" = linux ]; then
    bounded --dll "$(broken loud_exit)" -f DTSToDate "2000/01/01 12:34:56.78" &
    local bound=$! pid
    sleep 0.5
    # The job is bounded's shell; its child is timeout, and timeout's the tool.
    pid=$(pgrep -P "$(pgrep -P "$bound")")
    kill -s STOP "$pid"
    sleep 2
    kill -s CONT "$pid"
    wait "$bound"
    status=$?
  else
    run --dll "$(broken loud_exit)" -f DTSToDate "2000/01/01 12:34:56.78"
  fi
  sed -i 's/\r$//' "$work/err"
  local expected
  expected=$(
    echo 'dtshost: DateTimeString argument 1: DTSToD on "2000/01/01 12:34:56.78" ended the process with status 0'
    seq 1000 | sed "s/.*/dtshost: the library wrote: line & of the library's last words/"
  )
  if [ "$status" -ne 9 ] || [ "$(cat "$work/err")" != "$expected" ]; then
    fail "status $status, $(wc -l <"$work/err") lines"$'\n'"$(head -n 3 "$work/err")"$'\n'"$(tail -n 3 "$work/err")"
  fi
}

# A copy that sends the standard streams to the null device, closes them,
# or starts a process that keeps them open and reads every other descriptor
# that it inherits, changes nothing of what the tool writes: every check
# passes, each within its own time, and the rows are the real library's.
# The input pauses, so that the worker waits for the tool before the last
# line and at the end, as the process that the library started reads.
case_the_library_s_streams_are_not_the_tool_s() {
  local fault copies=(streams_to_null closes_streams)
  [ "$system" = linux ] && copies+=(child_keeps_pipes)
  timeout 120 "${tool[@]}" --csv "2000/01/01 12:34:56.78" 1999/12/31 >"$work/expected" 2>/dev/null
  for fault in "${copies[@]}"; do
    local started=$SECONDS
    run_on_standard_streams_only --check --dll "$(broken "$fault")"
    if [ "$status" -ne 0 ] || ! [[ "$(tail -n 1 "$work/out")" =~ ^all\ [0-9]+\ checks\ passed$ ]] ||
       [ -s "$work/err" ] || [ $((SECONDS - started)) -ge 150 ]; then
      fail "$fault --check: status $status after $((SECONDS - started)) s"$'\n'"$(cat "$work/out" "$work/err")"
    fi
    run_on_standard_streams_only --dll "$(broken "$fault")" --csv \
      < <(echo "2000/01/01 12:34:56.78" && sleep 1 && echo 1999/12/31)
    sed -i 's/\r$//' "$work/expected"
    if [ "$status" -ne 0 ] || ! cmp -s "$work/out" "$work/expected" || [ -s "$work/err" ]; then
      fail "$fault: status $status"$'\n'"$(cat "$work/out" "$work/err")"
    fi
  done
}

# Killing dtshost ends its worker, and SIGTERM keeps the rows written so
# far (Linux: the worker is a child process that the test can see).
case_killing_dtshost_ends_its_worker() {
  if [ "$system" = windows ]; then
    stopping_dtshost_under_wine_keeps_its_rows
    return
  fi
  local signal pid worker
  for signal in KILL TERM; do
    lines 3 %hang >"$work/in"
    "${tool[@]}" --dll "$(broken hang_on_text)" --csv <"$work/in" >"$work/out" 2>"$work/err" &
    pid=$!
    # Until the worker has started, however busy the machine (at most 20 s),
    # and a second more for it to reach the last line, on which it hangs.
    worker=
    for _ in $(seq 200); do
      worker=$(pgrep -P "$pid" | head -n 1)
      [ -n "$worker" ] && break
      sleep 0.1
    done
    sleep 1
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    # Ended within 10 s: gone, or a zombie that no process has reaped yet.
    # The state is read once, as the process may go between two reads.
    local state=
    for _ in $(seq 100); do
      state=$(cut -d ' ' -f 3 "/proc/$worker/stat" 2>/dev/null)
      [ -z "$state" ] || [ "$state" = Z ] && break
      sleep 0.1
    done
    if [ -z "$worker" ] || { [ -n "$state" ] && [ "$state" != Z ]; }; then
      fail "SIG$signal: the worker ${worker:-(none)} is still there"
      [ -n "$worker" ] && kill -s KILL "$worker"
    fi
    if [ "$signal" = TERM ] && { [ "$status" -ne 143 ] || [ "$(wc -l <"$work/out")" -ne 4 ]; }; then
      fail "SIGTERM: status $status, $(wc -l <"$work/out") lines of 4"
    fi
  done
}

# Under wine SIGINT of the tool's process is the console's Ctrl+C: the
# rows so far are written, the worker ends, and so does the tool, with
# 0xC000013A, of which a Linux parent sees the low byte. The job object
# that ends the worker when the tool is killed is the system's own. The
# copy is run from a folder of this test's own, by which its worker is
# told from those of other tests.
stopping_dtshost_under_wine_keeps_its_rows() {
  local pid tool_pid= worker= copy="$work/hang_on_text.dll"
  cp "$(broken hang_on_text)" "$copy"
  lines 3 %hang >"$work/in"
  "${tool[@]}" --dll "$copy" --csv <"$work/in" >"$work/out" 2>"$work/err" &
  pid=$!
  # Until the worker has started (at most 30 s), and two seconds more for
  # it to reach the last line, on which it hangs.
  for _ in $(seq 300); do
    worker=$(pgrep -f -- "--worker .*$work" | head -n 1)
    [ -n "$worker" ] && break
    sleep 0.1
  done
  sleep 2
  tool_pid=$(pgrep -P "$pid" | head -n 1)
  kill -s INT "${tool_pid:-$pid}"
  wait "$pid"
  status=$?
  for _ in $(seq 100); do
    pgrep -f -- "--worker .*$work" >/dev/null || break
    sleep 0.1
  done
  if pgrep -f -- "--worker .*$work" >/dev/null; then
    fail "Ctrl+C: the worker is still there"
    pkill -KILL -f -- "--worker .*$work"
  fi
  sed -i 's/\r$//' "$work/out"
  if [ "$status" -ne $((0x3A)) ] || [ "$(wc -l <"$work/out")" -ne 4 ] || [ -s "$work/err" ]; then
    fail "Ctrl+C: status $status, $(wc -l <"$work/out") lines of 4"$'\n'"$(cat "$work/err")"
  fi
}

if [[ $case_name == fault_* ]]; then
  check_fault "${case_name#fault_}"
elif [ "$(type -t "case_$case_name")" = function ]; then
  "case_$case_name"
else
  echo "check_faults_test: no case $case_name"
  exit 2
fi
[ "$failures" -eq 0 ]
