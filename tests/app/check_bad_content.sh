#!/usr/bin/env bash
# `beachworks check` on copies of the shipped content, each spoilt in one place: the check must
# fail (exit 1) and name the file and the place. Usage: check_bad_content.sh BEACHWORKS CONTENT_DIR
set -u
bin=$1
content=$2
. "$(dirname "$0")/harness.sh"

# case name | file under content/ | python statement that spoils the parsed JSON `d` (or, after
# "raw:", the file's text `t`) | expected text
cases=(
  "material colour|textures/materials.json|d['materials'][0]['color']='red'|materials.json: /materials/0/color"
  "material name|textures/materials.json|d['materials'][1].pop('name')|materials.json: /materials/1"
  "material colour beyond float|textures/materials.json|d['materials'][0]['color'][0]=1e39|materials.json: /materials/0/color: element 0: number out of range"
  "material number beyond double|textures/materials.json|raw:t='{\"materials\": [1e309]}'|materials.json: not valid JSON at 1:20: number overflow parsing '1e309'"
  "playthrough level|playthroughs/level1.json|d.pop('level')|level1.json: /: a playthrough names its level"
  "playthrough number beyond double|playthroughs/level1.json|raw:t='1e309'|level1.json: 1:5: number overflow parsing '1e309'"
  "playthrough key twice|playthroughs/level1.json|raw:t=t.replace('{', '{\"level\": 1, ', 1)|level1.json: /level: this key is written twice"
  "empty scene list|scenes.json|raw:t='{\"scenes\": []}'|scenes.json: /scenes: the scene list is empty"
  "credits block and fade swapped|prefabs/Level10.json|c=[o for o in d['children'][1]['children'] if o.get('name')=='QuilloCredits'][0]; k=c['children']; k[0],k[1]=k[1],k[0]|the fade overlay 'CreditsBlock' (child 1) has no animation player with the clip"
  "well piece without material|prefabs/Level4Well.json|d['children'][0]['children'][2]['children'][0]['components'][0].pop('material')|Level4Well.json: /children/0/children/2/children/0: piece 'Stone_0_0' of the well model 'WellModel' has no material"
  "well piece without mesh|prefabs/Level4Well.json|d['children'][0]['children'][2]['children'][5].pop('components')|Level4Well.json: /children/0/children/2/children/5: piece 'Stone_0_5' of the well model 'WellModel' has no MeshRenderer"
  "scene list without GamePlay|scenes.json|raw:t=t.replace(', \"GamePlay\"', '')|scenes.json: /scenes: the scene list has no \"GamePlay\""
  "ad settings entry without adsEnabled|promo/quillostudioads/qs_ios_ads_settings.xml|raw:t=t.replace('<adsEnabled>true</adsEnabled>', '')|qs_ios_ads_settings.xml: games/game[2]: no adsEnabled"
  "promotion list id beyond 16 bits|promo/ninefoldads/nf_android_icon.xml|raw:t=t.replace('id=\"2\"', 'id=\"40000\"')|nf_android_icon.xml: games/game[2]: id \"40000\" is not a 16-bit integer"
  "objective counting nothing|prefabs/Level2.json|o=[o for o in d['children'] if o.get('name')=='Objectives'][0]; o['children'][0]['components'][0]['counter']='../../Loader'|Level2.json: /children/9/children/0/components/0/counter: 'Level2/Loader' counts nothing"
  "objective sentence twice|prefabs/Level6.json|o=[o for o in d['children'] if o.get('name')=='Objectives'][0]; o['children'][3]['components'][0]['sentence']='Do enjy in Jet Sky'|components/0/sentence: \"Do enjy in Jet Sky\" is also the sentence of 'Level6/Objectives/Task_3' in the same level"
  "objective arrow distance negative|prefabs/Level1.json|o=[o for o in d['children'] if o.get('name')=='Objectives'][0]; o['children'][0]['components'][0]['arrowFarM']=-3|Level1.json: /children/8/children/0/components/0/arrowFarM: -3 is not a distance of 0 m or more"
  "drop marker ring with a collider|prefabs/TowerCrane.json|m=[o for o in d['children'] if o.get('name')=='DropMarker'][0]; m['children'][0]['children'][0]['components'].append({'class': 'BoxCollider'})|TowerCrane.json: /children/5/components/0/ring: 'Level4/TowerCrane/DropMarker/Ring' has a collider: the load would land on its own marker"
  "drop marker without hook|prefabs/TowerCrane.json|m=[o for o in d['children'] if o.get('name')=='DropMarker'][0]; m['components'][0]['hook']=None|TowerCrane.json: /children/5/components/0/hook: is not set"
  "boat deck in the plane of its hull|prefabs/Boat.json|h=[o for o in d['children'] if o.get('name')=='Hull'][0]; h['transform']['position'][1]=-0.5|GamePlay.json: 'Level8/Boat/Deck' (Wood) and 'Level8/Boat/Hull' (White) have faces in one plane (y = 0.050 m, over 11.80 x 5.80 m)"
  "promotion picture outside the content|promo/quillostudioads/qs_android_interstitial.xml|raw:t=t.replace('../pictures/harbour.png', 'file:///etc/passwd')|thumbURL \"file:///etc/passwd\": the file is outside the content folder"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name file spoil expected <<<"$entry"
  copy="$work/$RANDOM"
  cp -r "$content" "$copy"
  python3 - "$copy/$file" "$spoil" <<'PY'
import json, sys
path, spoil = sys.argv[1], sys.argv[2]
if spoil.startswith("raw:"):
    t = open(path).read()
    exec(spoil[4:])
    open(path, "w").write(t)
else:
    d = json.load(open(path))
    exec(spoil)
    json.dump(d, open(path, "w"))
PY
  out=$(cd "$copy/.." && "$bin" check --content "$copy" 2>&1)
  rc=$?
  if [ "$rc" -ne 1 ] || ! grep -qF "$expected" <<<"$out"; then
    fail "$name: exit $rc, expected 1 and \"$expected\" in:"
    echo "$out"
  fi
done
finish "all bad-content cases refused"
