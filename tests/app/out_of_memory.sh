#!/usr/bin/env bash
# The game under address-space limits from too small to load its libraries up to plenty: every
# run ends normally, or before main (the loader's own message), or with the one line
# "beachworks: out of memory" and exit 4; never a signal or a library's abort. The preferences
# file is a complete file after each. Usage: out_of_memory.sh BEACHWORKS
set -u
bin=$1
. "$(dirname "$0")/harness.sh"
ran_out=0
for kb in $(seq 20000 3000 80000); do
  rm -rf "$work/data" && mkdir -p "$work/data"
  printf '{\n  "level": 2,\n  "levelUnlock": 4\n}\n' >"$work/data/prefs.json"
  (ulimit -v "$kb"; exec "$bin" play --headless --level 4 --seconds 3 --data-dir "$work/data") \
    >"$work/out" 2>"$work/err"
  rc=$?
  case $rc in
    0) ;;
    127) grep -q "error while loading shared libraries" "$work/err" || fail "$kb KiB: exit 127" ;;
    4)
      ran_out=$((ran_out + 1))
      if [ "$(cat "$work/err")" != "beachworks: out of memory" ]; then
        fail "$kb KiB: exit 4 but standard error is:"; cat "$work/err"
      fi
      ;;
    *) fail "$kb KiB: exit $rc"; tail -n 5 "$work/err" ;;
  esac
  if [ "$(head -c 1 "$work/data/prefs.json")" != "{" ] || [ "$(tail -c 2 "$work/data/prefs.json")" != "}" ]; then
    fail "$kb KiB: the preferences file is no longer a complete file"
  fi
done
[ "$ran_out" -gt 0 ] || fail "no limit ran the game out of memory"
finish "out of memory: $ran_out limits ended with the one line"
