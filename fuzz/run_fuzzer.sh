#!/bin/sh
# Runs one libFuzzer harness for a while and says how many inputs it ran:
#   run_fuzzer.sh NAME PROGRAM SECONDS WORK_CORPUS SUMMARY_FILE SEED_CORPUS...
# prints "NAME: N inputs in S s (R/s), C s of CPU (P/s)" after the fuzzer's
# own output and appends the same line to SUMMARY_FILE; the exit status is
# the fuzzer's. The rate per CPU second is the harness's own speed: on a
# busy machine the rate per second of wall time says more about the load.
name=$1 program=$2 seconds=$3 work=$4 summary=$5
shift 5
mkdir -p "$work" || exit 1
log=$(mktemp) || exit 1
# TOVE_FUZZ_MAX_LEN (set by tove_fuzz's MAX_LEN) caps the inputs' length.
"$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  ${TOVE_FUZZ_MAX_LEN:+-max_len=$TOVE_FUZZ_MAX_LEN} "$work" "$@" >"$log" 2>&1
status=$?
cat "$log"
# libFuzzer's final statistics: "stat::number_of_executed_units: N" and
# "Done N runs in S second(s)".
runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
# CPU time of the fuzzer: the second line of `times` (user and system time
# of this shell's children, "XmY.ZZZs XmY.ZZZs"), taken here and not in a
# command substitution, whose subshell has no children of its own.
times >"$log"
# In tenths of a second: a short run takes a few seconds of CPU, and whole
# seconds would make its rate a guess to within a fifth.
cpu10=$(sed -n 2p "$log" | awk '{ t = 0; for (i = 1; i <= 2; ++i) { split($i, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] } printf "%d", t * 10 + 0.5 }')
rm -f "$log"
: "${runs:=0}" "${secs:=$seconds}"
rate=$(( secs > 0 ? runs / secs : runs ))
: "${cpu10:=0}"
cpuRate=$(( cpu10 > 0 ? runs * 10 / cpu10 : runs ))
line="$name: $runs inputs in $secs s ($rate/s), $((cpu10 / 10)).$((cpu10 % 10)) s of CPU ($cpuRate/s)"
echo "$line"
echo "$line" >>"$summary"
exit $status
