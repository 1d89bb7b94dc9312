#!/usr/bin/env bash
# Internal errors leave a report: for a fatal signal, an abort (what a failed assertion does)
# and a fault the frame loop catches, each provoked by the test switch BEACHWORKS_TEST_FAULT,
# the run ends with one line on standard error naming the report folder, which holds the
# input recorded so far (an input file that plays the same start again), the log up to the
# fault, the version and what happened. A clean run leaves no folder behind.
# Usage: crash_report.sh BEACHWORKS SOURCE_DIR
set -u
bin=$1
src=$2
. "$(dirname "$0")/harness.sh"

# fault | expected exit | what.txt says
cases=(
  "signal@1500|139|SIGSEGV, a segmentation fault"
  "abort@1500|134|SIGABRT, an abort"
  "exception@1500|1|a deliberate fault (BEACHWORKS_TEST_FAULT)"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r fault code what <<<"$entry"
  data=$work/${fault%@*}
  BEACHWORKS_TEST_FAULT=$fault "$bin" play --headless --input "$src/content/playthroughs/level1-keys.json" \
    --data-dir "$data" >"$data.log" 2>"$data.err"
  rc=$?
  line=$(grep '^beachworks: internal error' "$data.err")
  report=${line##*; report in }
  if [ "$rc" -ne "$code" ] || [ "$(grep -c . "$data.err")" -ne 1 ] || [ -z "$line" ] || [ ! -d "$report" ]; then
    fail "$fault: exit $rc (expected $code), standard error:"
    cat "$data.err"
    continue
  fi
  case $report in "$data/crash-reports/"*) ;; *) fail "$fault: the report is not in the data folder: $report" ;; esac
  grep -qF "$what" "$report/what.txt" || fail "$fault: what.txt says $(cat "$report/what.txt")"
  "$bin" --version | cmp -s - "$report/version.txt" || fail "$fault: version.txt is $(cat "$report/version.txt")"
  head -n 1 "$report/log.txt" | cmp -s - "$report/version.txt" || fail "$fault: the log does not start with the version"
  grep -q "^level 1" "$report/log.txt" || fail "$fault: the log lacks the start of the play"
  # The recorded input plays the same start again (headless, a while past the fault's frame).
  "$bin" play --headless --input "$report/input.json" --seconds 4 --data-dir "$work/replay-${fault%@*}" \
    >"$work/replay.log" 2>&1 || fail "$fault: the report's input does not play: $(tail -n 2 "$work/replay.log")"
  grep -q '"key": "Return", "down": true' "$report/input.json" || fail "$fault: the input recorded so far is missing"
  ls -A "$data/crash-reports" | grep -q '^\.pending' && fail "$fault: a hidden folder was left"
done

# A clean run: no report, nothing left behind.
"$bin" play --headless --level 1 --seconds 1 --data-dir "$work/clean" >/dev/null 2>&1 || fail "clean run: exit $?"
[ -z "$(ls -A "$work/clean/crash-reports" 2>/dev/null)" ] || fail "clean run left $(ls -A "$work/clean/crash-reports")"

finish "crash reports: all passed"
