#!/usr/bin/env bash
# Renders the look's reference pictures under Xvfb and measures the window's frame time:
#   tools/look_shots.sh BINARY CONTENT_DIR OUT_DIR [QUALITY]
# QUALITY (low, medium, high) is passed to the game as HORNWILD_QUALITY; empty leaves the
# player's choice. Each run gets its own data and config folders, so no saved game leaks in.
# Writes OUT_DIR/{menu,gameplay_60,police_1300,police_1800,walk_560,evening}.png, and with
# LOOK_SHOTS_MORE=1 also loading_100 (the loading bar part-filled), jet_880 (the jet's flames)
# and evening_1300 (LOOK_SHOTS_ONLY=NAME renders one picture alone), and prints each run's "window stats" line (its median frame in ms). The
# evening pictures are taken as a player would get them: "timeOfDay": "evening" in the options.
set -euo pipefail
bin=$1 content=$2 out=$3 quality=${4:-}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shot() {  # name, frame, then the game's own arguments; TIME_OF_DAY=evening picks the evening
  local name=$1 frame=$2
  shift 2
  # LOOK_SHOTS_ONLY=NAME renders that picture alone (a timing run of one demo).
  if [[ -n ${LOOK_SHOTS_ONLY:-} && $LOOK_SHOTS_ONLY != "$name" ]]; then return; fi
  local dir="$work/$name"
  mkdir -p "$dir/config/hornwild"
  if [[ ${TIME_OF_DAY:-day} != day ]]; then
    printf '{"timeOfDay": "%s"}\n' "$TIME_OF_DAY" >"$dir/config/hornwild/options.json"
  fi
  HORNWILD_QUALITY=$quality XDG_CONFIG_HOME="$dir/config" \
    xvfb-run -a -s "-screen 0 1280x720x24" "$bin" --content "$content" --mute --data-dir "$dir/data" \
    --screenshot "$out/$name.png" --at-frame "$frame" "$@" 2>&1 | grep -E "window stats|screenshot:|error" || true
}

shot menu 60 --scene MainMenu
shot gameplay_60 60 --scene Gameplay
shot police_1300 1300 --scene Gameplay --input "$content/demo/police_wave.input"
shot police_1800 1800 --scene Gameplay --input "$content/demo/police_wave.input"
shot walk_560 560 --scene Gameplay --input "$content/demo/walk_demo.input"
TIME_OF_DAY=evening shot evening 560 --scene Gameplay --input "$content/demo/walk_demo.input"
if [[ ${LOOK_SHOTS_MORE:-0} == 1 || -n ${LOOK_SHOTS_ONLY:-} ]]; then
  shot loading_100 100 --scene LoadingScene
  shot jet_880 880 --scene Gameplay --input "$content/demo/walk_demo.input"
  TIME_OF_DAY=evening shot evening_1300 1300 --scene Gameplay --input "$content/demo/police_wave.input"
fi
