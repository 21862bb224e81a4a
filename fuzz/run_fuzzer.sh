#!/bin/sh
# Runs one libFuzzer harness for a while and says how many inputs it ran:
#   run_fuzzer.sh NAME PROGRAM SECONDS WORK_CORPUS SEED_CORPUS SUMMARY_FILE
# prints "NAME: N inputs in S s (R/s)" after the fuzzer's own output and
# appends the same line to SUMMARY_FILE; the exit status is the fuzzer's.
name=$1 program=$2 seconds=$3 work=$4 seeds=$5 summary=$6
mkdir -p "$work" || exit 1
log=$(mktemp) || exit 1
"$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work" "$seeds" >"$log" 2>&1
status=$?
cat "$log"
# libFuzzer's final statistics: "stat::number_of_executed_units: N" and
# "Done N runs in S second(s)".
runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
rm -f "$log"
: "${runs:=0}" "${secs:=$seconds}"
rate=$(( secs > 0 ? runs / secs : runs ))
line="$name: $runs inputs in $secs s ($rate/s)"
echo "$line"
echo "$line" >>"$summary"
exit $status
