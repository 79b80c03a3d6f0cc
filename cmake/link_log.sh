#!/bin/sh
# link_log.sh LOG COMMAND... -- runs the link COMMAND with lld's --verbose
# and keeps, in LOG, the lines in which lld says which file it read
# ("Reading FILE") and which archive member it loaded ("Loaded
# ARCHIVE(MEMBER)", without the symbol that it was loaded for): what
# the notices test holds NOTICES.txt to. lld's map
# names a member without its archive. Of lld's other lines (on standard
# output and standard error) only its warnings and errors are passed on,
# and all of them when the link fails.
log=$1
shift
"$@" -Wl,--verbose >"$log.all" 2>&1
status=$?
grep -E '^[^ :]+: (Reading|Loaded) ' "$log.all" | sed -E 's/^[^ :]+: //; s/^(Loaded [^ ]+) for .*$/\1/' >"$log"
if [ "$status" -ne 0 ]; then
  cat "$log.all" >&2
else
  grep -E '(warning|error): ' "$log.all" >&2
fi
rm -f "$log.all"
exit "$status"
