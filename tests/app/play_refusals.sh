#!/usr/bin/env bash
# `beachworks play --headless` and `beachworks replay` on bad requests: each must end at once with exit 2 and one line
# on standard error naming the problem, never play on (an endless run, an empty world, the
# player's own profile). Then the outcome line of a corrected level.
# Usage: play_refusals.sh BEACHWORKS CONTENT_DIR
set -u
bin=$1
content=$2
. "$(dirname "$0")/harness.sh"

echo '{"level": 1, "seconds": 1e308, "events": []}' >"$work/endless.json"
echo '{"level": 1, "controls": {"deadZone": 2}}' >"$work/controls.json"
echo '{"level": 1, "controls": {"bindings": {"drive.forward": ["Pad Nope"]}}}' >"$work/binding.json"
echo '{"level": 1, "controls": {"bindings": {"no.such": ["A"]}}}' >"$work/action.json"
mkdir -p "$work/folder.json"
# A pipe nobody writes to would block the run; a sparse 65 MiB file is past the input file cap.
mkfifo "$work/pipe.json"
truncate -s 65M "$work/huge.json"
# A copy of the content whose "GamePlay" cannot be built (an unknown class in its first object).
cp -r "$content" "$work/spoilt"
python3 - "$work/spoilt/scenes/GamePlay.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
d["objects"][0]["components"] = [{"class": "NoSuchClass"}]
json.dump(d, open(sys.argv[1], "w"))
PY

# case name | arguments after "play --headless" (eval'd) | expected text on stderr
cases=(
  "empty data dir|--level 1 --data-dir ''|--data-dir: an empty folder name"
  "seconds nan|--level 1 --seconds nan|--seconds: expected more than 0 to 86400 seconds (one day), found nan"
  "seconds huge|--level 1 --seconds 1e308|--seconds: expected more than 0 to 86400 seconds (one day), found 1e308"
  "seconds beyond a day|--level 1 --seconds 86400.5|to 86400 seconds (one day)"
  "screenshot time huge|--level 1 --screenshot x.png --at 1e308|--at: expected 0 to 86400 seconds"
  "input seconds huge|--input $work/endless.json|endless.json: /seconds: number out of range: 1e+308 (more than 0 to 86400)"
  "input controls out of range|--input $work/controls.json|controls.json: /controls/deadZone: number out of range: 2 (0 to 0.9)"
  "input binding no key|--input $work/binding.json|binding.json: /controls/bindings/drive.forward/0: \"Pad Nope\" is not a key or pad input"
  "input binding no action|--input $work/action.json|action.json: /controls/bindings/no.such: no such action"
  "input is a folder|--input $work/folder.json|folder.json: is a folder, not an input file"
  "input is a pipe|--input $work/pipe.json|pipe.json: is not a regular file"
  "input too large|--input $work/huge.json|huge.json: is 68157440 bytes, more than the 67108864"
  "scene cannot be built|--level 1 --seconds 5 --content $work/spoilt|the scene \"GamePlay\" cannot be built"
  "full game with a level|--full-game --level 2|--full-game starts at the first scene"
  "running without a full game|--level 1 --expect running|--expect running goes with --full-game"
  "ads mode unknown|--level 1 --ads bogus|--ads: \"bogus\" is not one of fill, nofill, fail, slow"
  "ads template not digits|--level 1 --ads unit=fill:10063170,fill:x1|--ads: \"x1\" is not a template id (digits)"
  "setting unknown|--level 1 --set graphics.shadow=off|--set graphics.shadow: no such setting"
  "setting of the wrong kind|--level 1 --set display.vsync=often|--set display.vsync: expected true or false, found \"often\""
  "setting without a value|--level 1 --set audio.master|--set: expected KEY=VALUE such as audio.master=0.5"
  "empty config dir|--level 1 --config-dir ''|--config-dir: an empty folder name"
  "speed headless|--level 1 --speed 4|--headless excludes --speed"
  "speed zero|--level 1 --speed 0|--speed: expected more than 0 to 64 (times the wall clock), found 0"
  "speed not a number|--level 1 --speed nan|--speed: expected more than 0 to 64 (times the wall clock), found nan"
  "speed too high|--level 1 --speed 65|--speed: expected more than 0 to 64 (times the wall clock), found 65"
)
# `beachworks replay` refuses a bad file the same way, before it opens a window.
echo '{"level": 2, "events": [{"at": "soon", "key": "E"}]}' >"$work/soon.json"
echo '{"events": []}' >"$work/nolevel.json"
echo '{"level": 2, "events": []}' >"$work/ok.json"
replays=(
  "replay without a file||FILE is required"
  "replay of a missing file|$work/none.json|none.json: no such file"
  "replay of a bad event|$work/soon.json|soon.json: /events/0/at: expected a number, found \"soon\""
  "replay of no level|$work/nolevel.json|nolevel.json: names no level (a \"level\" member) and is not a whole game"
  "replay taking over into itself|$work/ok.json --record $work/../$(basename "$work")/ok.json|ok.json: is the recording being replayed"
)
refused() {  # command, then the cases
  local command=$1 entry
  shift
  for entry in "$@"; do
    IFS='|' read -r name args expected <<<"$entry"
    data=$(mktemp -d -p "$work")
    eval "set -- $args"
    err=$(DISPLAY= timeout 60 "$bin" $command --data-dir "$data" "$@" 2>&1 >/dev/null)
    rc=$?
    lines=$(grep -c . <<<"$err")
    if [ "$rc" -ne 2 ] || ! grep -qF -- "$expected" <<<"$err" || [ "$lines" -ne 1 ]; then
      fail "$name: exit $rc and $lines line(s), expected 2 and one line with \"$expected\":"
      echo "$err"
    fi
  done
}
refused "play --headless" "${cases[@]}"
refused replay "${replays[@]}"

# The scene's own problem is in the log with file, pointer and reason.
out=$("$bin" play --headless --level 1 --seconds 5 --content "$work/spoilt" --data-dir "$(mktemp -d -p "$work")" 2>/dev/null)
if ! grep -qF 'GamePlay.json at /objects/0/components/0/class: unknown class "NoSuchClass"' <<<"$out"; then
  fail "scene problem: not in the log:"
  echo "$out"
fi

# A level outside the roots is corrected; the outcome line says which level was played.
out=$("$bin" play --headless --level 99 --seconds 1 --data-dir "$(mktemp -d -p "$work")" 2>&1)
if ! grep -q '^outcome: running level=1 requested=99 game_time=' <<<"$out"; then
  fail "corrected level: outcome line:"
  tail -n 2 <<<"$out"
fi
out=$("$bin" play --headless --level 2 --seconds 1 --data-dir "$(mktemp -d -p "$work")" 2>&1)
if ! grep -q '^outcome: running level=2 game_time=' <<<"$out"; then
  fail "level as asked: outcome line:"
  tail -n 2 <<<"$out"
fi

# A full game whose required wait gives up ends at once: outcome "stuck", exit 3, the wait named.
echo '{"fullGame": true, "events": [{"at": 0.5, "waitUntil": {"active": "MainMenu/MenuPanel/btn_Play"}, "timeout": 2, "required": true}]}' >"$work/stuck.json"
out=$(timeout 60 "$bin" play --headless --input "$work/stuck.json" --data-dir "$(mktemp -d -p "$work")" 2>&1)
rc=$?
if [ "$rc" -ne 3 ] || ! grep -q '^outcome: stuck level=1 game_time=2.5' <<<"$out" ||
  ! grep -qF 'required wait gave up at /events/0: "MainMenu/MenuPanel/btn_Play" to be active' <<<"$out"; then
  fail "stuck full game: exit $rc:"
  tail -n 3 <<<"$out"
fi

finish "all bad requests refused"
