#!/usr/bin/env bash
# Recorded plays on the command line:
#  1. a recorded headless play replays to the same log and the same outcome line (game time
#     included), and it ended with the outcome its file now expects;
#  2. a recording made with another version or on other content is refused with a line saying
#     what differs, and plays the same with --ignore-version;
#  3. the checked-in recording made in the window replays to the outcome line the window printed;
#  4. the player's own recordings: the newest 20 are kept;
#  5. a play's controls (bindings, control settings) are recorded and used by its replay.
# Usage: replays.sh BEACHWORKS SOURCE_DIR
set -u
bin=$1
src=$2
. "$(dirname "$0")/harness.sh"
line() { grep '^outcome:' "$1" | sed 's/ wall_time=.*//'; }

# 1. Record, replay, compare.
"$bin" play --headless --input "$src/content/playthroughs/level1-keys.json" --data-dir "$work/a" \
  --record "$work/rec.json" >"$work/a.log" 2>&1 || fail "the recorded run: exit $?"
"$bin" play --headless --input "$work/rec.json" --data-dir "$work/b" >"$work/b.log" 2>&1 || fail "the replay: exit $?"
[ -n "$(line "$work/a.log")" ] && [ "$(line "$work/a.log")" = "$(line "$work/b.log")" ] ||
  fail "outcome lines differ: $(line "$work/a.log") / $(line "$work/b.log")"
# The played file's helpers log what they did; the replay has no helpers, the same game.
if ! diff <(grep -v '^outcome:\|^input: ' "$work/a.log") <(grep -v '^outcome:' "$work/b.log") >"$work/diff"; then
  fail "the replay's log differs:"
  head -n 20 "$work/diff"
fi
grep -q '"expect": "complete"' "$work/rec.json" || fail "the recording does not expect the outcome it had"

# 2. Another version, other content.
python3 - "$work/rec.json" "$work" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
v = dict(d, version="0.0.1", revision="0123456789ab")
json.dump(v, open(sys.argv[2] + "/old.json", "w"))
c = dict(d, content="0000000000000000")
json.dump(c, open(sys.argv[2] + "/other.json", "w"))
PY
for case in "old|recorded with beachworks 0.0.1 (revision 0123456789ab); this is beachworks " \
  "other|recorded on other content (checksum 0000000000000000; this content "; do
  name=${case%%|*} want=${case#*|}
  err=$("$bin" play --headless --input "$work/$name.json" --data-dir "$work/$name-refused" 2>&1 >/dev/null)
  rc=$?
  [ "$rc" -eq 2 ] && grep -qF "$name.json: $want" <<<"$err" && grep -qF -- "--ignore-version plays it anyway" <<<"$err" ||
    fail "$name: exit $rc, expected 2 and the difference named: $err"
  "$bin" play --headless --input "$work/$name.json" --ignore-version --data-dir "$work/$name" >"$work/$name.log" 2>&1 ||
    fail "$name with --ignore-version: exit $?"
  grep -qF "replay: $work/$name.json: $want" "$work/$name.log" || fail "$name: the log does not say what differs"
  [ "$(line "$work/$name.log")" = "$(line "$work/a.log")" ] || fail "$name: played differently: $(line "$work/$name.log")"
done

# 3. The recording made in the window, played on the content it was made with or later.
rec=$src/tests/replays/level2-window.json
want=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["comment"].split("window printed: ")[1])' "$rec")
"$bin" play --headless --input "$rec" --ignore-version --data-dir "$work/window" >"$work/window.log" 2>&1 ||
  fail "the window recording: exit $?"
[ "$(line "$work/window.log")" = "$want" ] || fail "the window recording: $(line "$work/window.log"), the window printed $want"

# 4. The player's own recordings: the newest 20 are kept.
mkdir -p "$work/own/recordings"
for i in $(seq -w 1 25); do echo '{}' >"$work/own/recordings/2000-01-01T00-00-$i-level1.json"; done
"$bin" play --headless --level 1 --seconds 1 --record-plays --data-dir "$work/own" >/dev/null 2>&1 || fail "--record-plays: exit $?"
n=$(ls "$work/own/recordings" | wc -l)
new=$(ls "$work/own/recordings" | grep -vc '^2000-')
[ "$n" -eq 20 ] && [ "$new" -eq 1 ] && [ ! -e "$work/own/recordings/2000-01-01T00-00-06-level1.json" ] &&
  [ -e "$work/own/recordings/2000-01-01T00-00-07-level1.json" ] || fail "--record-plays kept $n files ($new new)"

# 5. The controls a play used go with its recording: level 1 driven by G, a key bound to
# "forward" only in the file's controls, records them, and its recording replays the same; without
# them G does nothing and the truck never arrives.
python3 - "$src/content/playthroughs/level1-keys.json" "$work" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
for e in d["events"]:
    if e.get("key") == "UpArrow":
        e["key"] = "G"
json.dump(dict(d, seconds=40), open(sys.argv[2] + "/g-only.json", "w"))
json.dump(dict(d, controls={"bindings": {"drive.forward": ["G"]}, "invertY": True}), open(sys.argv[2] + "/g.json", "w"))
PY
"$bin" play --headless --input "$work/g.json" --data-dir "$work/g" --record "$work/g-rec.json" >"$work/g.log" 2>&1 ||
  fail "the play with its own controls: exit $?"
grep -q '"controls": {' "$work/g-rec.json" && grep -q '"drive.forward"' "$work/g-rec.json" &&
  grep -q '"invertY": true' "$work/g-rec.json" || fail "the recording does not name the controls it was played with"
"$bin" play --headless --input "$work/g-rec.json" --data-dir "$work/g2" >"$work/g2.log" 2>&1 || fail "its replay: exit $?"
[ "$(line "$work/g.log")" = "$(line "$work/g2.log")" ] || fail "its replay: $(line "$work/g2.log"), the play $(line "$work/g.log")"
"$bin" play --headless --input "$work/g-only.json" --data-dir "$work/g3" >"$work/g3.log" 2>&1
case "$(line "$work/g3.log")" in "outcome: running"*) ;; *) fail "G drove the truck without the file's binding: $(line "$work/g3.log")" ;; esac

finish "replays: all passed"
