# Sourced by the shell tests in this folder: a scratch folder removed at exit, a count of
# failures, and the end of the run.
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}
# Prints $1 when nothing failed. Exits 0 then, else 1: a count passed as the exit status would
# wrap to 0 at 256 failures.
finish() {
  [ "$failures" -eq 0 ] && echo "$1"
  exit $((failures > 0))
}
