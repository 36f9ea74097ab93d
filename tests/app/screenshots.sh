#!/usr/bin/env bash
# The screens come out: the game runs in a window on a virtual display of its own and
# takes pictures of the home screen, of a match the autopilot is fighting and of the
# result screen that ends it; png_check then looks for what the scene and outfit files
# say must be there. The pictures and each run's log stay in OUT-DIR for whoever has to
# look at a failure.
#
#   screenshots.sh KNOCKABOUT OUT-DIR [PNG_CHECK]
#
# Exits 77 (skipped) without Xvfb, and in the sanitizer build (KA_SANITIZED set): the
# GL driver's own allocations are not ours to check.
set -uo pipefail
bin="$1"
out="$2"
check="${3:-$(dirname "$bin")/tests/png_check}"

if [ -n "${KA_SANITIZED:-}" ]; then
  echo "skipped: no screenshots in the sanitizer build"
  exit 77
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "skipped: Xvfb is not installed (apt-get install xvfb)"
  exit 77
fi

tmp=$(mktemp -d)
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display and writes its number once it accepts clients; reading it
# through a pipe waits exactly that long.
mkfifo "$tmp/display"
Xvfb -displayfd 3 -screen 0 1080x1920x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
display=""
read -r -t 30 display <"$tmp/display"
if [ -z "$display" ]; then
  echo "Xvfb did not start:"
  cat "$tmp/xvfb.log"
  exit 1
fi
export DISPLAY=":$display" LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY

mkdir -p "$out"
p_screens=()
rm -f "$out"/*.png "$out"/*.log "$out"/*.txt
seed=1

# shoot NAME ARGS...: one run of the game with a fresh data folder; its picture is
# OUT-DIR/NAME.png, its log NAME.log, what it printed NAME.txt. With NO_ADS=1 the ad
# network fills nothing (settings.json), so no banner shrinks the layout and no advert
# covers the screen that is checked.
shoot() {
  local name="$1"
  shift
  mkdir -p "$tmp/data-$name"
  if [ -n "${NO_ADS:-}" ]; then echo '{"ads_fill_rate": 0}' >"$tmp/data-$name/settings.json"; fi
  "$bin" --seed "$seed" --fixed-clock --data-dir "$tmp/data-$name" --screenshot "$out/$name.png" "$@" \
    >"$out/$name.txt" 2>"$out/$name.log"
  local rc=$?
  if [ $rc -ne 0 ] || [ ! -s "$out/$name.png" ]; then
    echo "FAIL: $name: knockabout $* exited $rc without a picture; the end of its log:"
    tail -n 15 "$out/$name.log"
    return 1
  fi
}

# The runs share the display and run side by side. The match is shot twice: on the
# fixed clock, frame 1520 of a window is the same picture every time. Runs that go
# through the splash spend its 10 s waiting for a remote configuration there is none of.
shoot home --scene Home --frames 90 &
p_home=$!
shoot home-1080 --scene Home --frames 90 --window 1080x1920 &
p_home_big=$!
NO_ADS=1 shoot match --matches 1 --frames 1520 &
p_match=$!
NO_ADS=1 shoot match-again --matches 1 --frames 1520 &
p_again=$!
NO_ADS=1 shoot result --matches 1 &
p_result=$!
# WATCH AGAIN tapped on that result screen: the run quits, and shoots, halfway through
# the slow-motion replay of the finishing blow.
NO_ADS=1 shoot watch-again --matches 1 --tap Result/WatchAgainButton &
p_watch=$!
NO_ADS=1 shoot watch-again-1080 --matches 1 --tap Result/WatchAgainButton --window 1080x1920 &
p_watch_big=$!
# The splash filling its bar; the interstitial that follows a match, with the banner
# under the shrunk home screen behind it; the missions and the leaderboard, opened
# from home.
shoot splash --frames 200 &
p_splash=$!
shoot advert --matches 1 &
p_advert=$!
# A whole match that logs every blow that lands (frame, and where on the screen), for
# the pictures of a punch and of the knock-out below.
KNOCKABOUT_HIT_TRACE=1 NO_ADS=1 shoot blows --matches 1 &
p_screens+=($!)
for size in 540x960 1080x1920; do
  suffix=""
  [ "$size" = 1080x1920 ] && suffix="-1080"
  shoot "missions$suffix" --scene Home --tap Home/MissionButton --frames 150 --window "$size" &
  p_screens+=($!)
  shoot "leaderboard$suffix" --scene Home --tap Home/LeaderboardButton --frames 150 --window "$size" &
  p_screens+=($!)
done
# The screens between matches, opened straight, at the window size and the reference.
screens=(Shop Settings ChestRoom)
for sc in "${screens[@]}"; do
  shoot "$sc" --scene "$sc" --frames 90 &
  p_screens+=($!)
  shoot "$sc-1080" --scene "$sc" --frames 90 --window 1080x1920 &
  p_screens+=($!)
done
failed=0
for p in $p_home $p_home_big $p_match $p_again $p_result $p_watch $p_watch_big $p_splash $p_advert "${p_screens[@]}"; do wait "$p" || failed=1; done
if [ -s "$out/match.png" ] && [ -s "$out/match-again.png" ] && ! cmp -s "$out/match.png" "$out/match-again.png"; then
  echo "FAIL: two windowed runs on the fixed clock drew different pictures at frame 1520 (match.png, match-again.png)"
  failed=1
fi

# The first punch that landed in "blows", two frames on, and its knock-out a fifth of a
# second on: the same run stopped there (the fixed clock plays it the same way).
hit=$(sed -n 's/.*\] hit frame=\([0-9]*\) strength=[0-9.]* view=\([0-9.]*\),\([0-9.]*\)$/\1 \2 \3/p' "$out/blows.log" 2>/dev/null | head -n 1)
ko_frame=$(sed -n 's/.*\] knock-out frame=\([0-9]*\) .*/\1/p' "$out/blows.log" 2>/dev/null | head -n 1)
read -r hit_frame hit_x hit_y <<<"$hit"
if [ -z "$hit_frame" ] || [ -z "$ko_frame" ]; then
  echo "FAIL: blows: the match logged no landed punch or no knock-out: $(cat "$out/blows.txt" 2>/dev/null)"
  failed=1
else
  NO_ADS=1 shoot hit --matches 1 --frames $((hit_frame + 2)) &
  p_blows=($!)
  NO_ADS=1 shoot knockout --matches 1 --frames $((ko_frame + 12)) &
  p_blows+=($!)
  NO_ADS=1 shoot knockout-1080 --matches 1 --frames $((ko_frame + 12)) --window 1080x1920 &
  p_blows+=($!)
  for p in "${p_blows[@]}"; do wait "$p" || failed=1; done
fi

# run_check NAME ARGS...: png_check on OUT-DIR/NAME.png, its report kept beside it.
run_check() {
  local name="$1"
  shift
  [ -s "$out/$name.png" ] || return 1
  echo "== $name"
  "$check" "$out/$name.png" "$@" | tee "$out/$name.check.txt"
  return "${PIPESTATUS[0]}"
}

home=@Scenes/Home.scene.json:Home
result=@Scenes/Result.scene.json:Result
hud=@Scenes/Gameplay.scene.json:MatchUI
fighter=@Fighters/Fighter.prefab.json:Body/Hud/Panel
player=@Outfits/outfit-default.prefab.json::Outfit  # what a new profile wears

# Home: the background, the outfit cards, the start button with its label, and the
# preview stage (its camera's backdrop) with the fighter in the equipped outfit, that
# of a new profile, where the scene puts them, at the window size and at the
# 1080 x 1920 reference. Lit, the outfit's navy trousers could pass for the flat
# blues behind them, so pixels of those blues are not counted for the trousers.
home_checks=(--varied
  --region all 20% "$home/Background"
  --region "$home/StartButton" 50% "$home/StartButton"
  --region "$home/StartButton" 1% "$home/StartButton/Label"
  --at "$home/StartButton" 0.08 0.5 "$home/StartButton"
  --region "$home/Cards/Card0" 5% "$home/Cards/Card0"
  --region "$home/Preview" 20% "$home/HomeStageCamera:Camera.backgroundColor"
  --besides "$home/HomeStageCamera:Camera.backgroundColor" "$home/Background"
  --shaded --region "$home/Preview" 0.5% "$player.pantsColor" --besides --flat)
run_check home --size 540 960 "${home_checks[@]}" || failed=1
run_check home-1080 --size 1080 1920 "${home_checks[@]}" || failed=1

# ---- Home in a landscape window ---------------------------------------------------
# A window wider than a phone shows the whole portrait layout in the centred 9:16 strip
# between black bars: the top bar's counters and the start button are all there, and
# nothing is drawn in the bars. Where the UI objects lie comes from the layout of the
# portrait picture (home.png), moved into the strip.
land_w=960
land_h=540
strip_w=$(((land_h * 9 + 8) / 16))
strip_x=$(((land_w - strip_w) / 2))
# in_strip REF: the rectangle of UI object REF on home.png, as X0,Y0,X1,Y1 fractions of
# the landscape picture; nothing when it cannot be had.
in_strip() {
  "$check" "$out/home.png" --describe "$1" 2>/dev/null |
    sed -n 's/^info: [^(]*(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\),\([0-9.]*\)).*/\1 \2 \3 \4/p' |
    awk -v x="$strip_x" -v w="$strip_w" -v W="$land_w" \
      '{ printf "%.4f,%s,%.4f,%s\n", (x + $1 * w) / W, $2, (x + $3 * w) / W, $4 }'
}
if shoot home-landscape --scene Home --frames 90 --window "${land_w}x${land_h}"; then
  start_button=$(in_strip "$home/StartButton")
  coins=$(in_strip "$home/TopBar/CoinCounter")
  gems=$(in_strip "$home/TopBar/GemCounter")
  if [ -z "$start_button" ] || [ -z "$coins" ] || [ -z "$gems" ]; then
    echo "FAIL: home-landscape: no layout to compare with (home.png missing?)"
    failed=1
  else
    bars=$(awk -v x="$strip_x" -v w="$strip_w" -v W="$land_w" \
      'BEGIN { printf "0,0,%.4f,1 %.4f,0,1,1 %.4f,0,%.4f,1", (x - 1) / W, (x + w + 1) / W, x / W, (x + w) / W }')
    read -r left_bar right_bar strip <<<"$bars"
    run_check home-landscape --size "$land_w" "$land_h" --varied \
      --tol 8 --region "$left_bar" 99.9% '#000000' --region "$right_bar" 99.9% '#000000' --tol 24 \
      --region "$strip" 20% "$home/Background" \
      --region "$start_button" 50% "$home/StartButton" \
      --region "$start_button" 0.4% "$home/StartButton/Label" \
      --region "$coins" 5% "$home/TopBar/CoinCounter/Icon" \
      --region "$gems" 5% "$home/TopBar/GemCounter/Icon" || failed=1
  fi
else
  failed=1
fi
# ---- end of Home in a landscape window ---------------------------------------------

# The match: the autopilot pressed start and is fighting. The fighters stand in the
# arena in their outfits' colours under the light: the player in the outfit of a new
# profile with blue gloves, the others with red gloves, in colours of other outfits.
# The HUD's controls are left out (the attack button is red too), and so are the
# edges, where the markers of fighters out of sight sit.
if grep -q '^match 1:' "$out/match.txt" 2>/dev/null; then
  echo "FAIL: match: the match was over before frame 1520: $(cat "$out/match.txt")"
  failed=1
fi
others=()
for f in "$(dirname "$0")"/../../assets/Outfits/*.prefab.json; do
  n=$(basename "$f")
  [ "$n" = outfit-default.prefab.json ] && continue
  others+=("@Outfits/$n::Outfit.shirtColor" "@Outfits/$n::Outfit.pantsColor")
done
arena=0.06,0.06,0.94,0.94
match_checks=(--varied --shaded
  --outside "$hud/Controls/Joystick" "$hud/Controls/AttackButton" "$hud/HomeButton"
  --region "$arena" 0.02% Glove.kBlue
  --region "$arena" 0.05% "$player.pantsColor"
  --region "$arena" 0.02% Glove.kRed
  --besides "$player.pantsColor" "$player.shirtColor" Glove.kBlue Glove.kRed "$fighter/Pointer" "$fighter/Bar/Fill"
  --region "$arena" 0.02% "${others[@]}")
run_check match --size 540 960 "${match_checks[@]}" || failed=1

# The landed punch: its flash (or its sparks, as hot) around where it landed. The
# knock-out: "K.O.!" over the arena, at the window size and at the reference.
if [ -n "$hit_frame" ]; then
  burst=@Fighters/FX/HitBurst.prefab.json::HitBurst.flashColor
  around=$(awk -v x="$hit_x" -v y="$hit_y" 'BEGIN { printf "%.3f,%.3f,%.3f,%.3f", x - 0.07, y - 0.05, x + 0.07, y + 0.05 }')
  run_check hit --size 540 960 --varied --shaded --region "$around" 1% "$burst" || failed=1
  banner=@Scenes/Gameplay.scene.json:KnockOutUI/Banner
  run_check knockout --size 540 960 --varied --region "$banner" 3% "$banner/Label" || failed=1
  run_check knockout-1080 --size 1080 1920 --varied --region "$banner" 3% "$banner/Label" || failed=1
fi

# The result screen at the quit: the continue button, and the win or the lose group
# as the match came out.
outcome=$(sed -n 's/^match 1: .* result=\([a-z]*\) .*/\1/p' "$out/result.txt" 2>/dev/null)
result_checks=(--size 540 960 --varied
  --region "$result/ContinueButton" 50% "$result/ContinueButton"
  --region "$result/ContinueButton" 1% "$result/ContinueButton/Label"
  --region "$result/WatchAgainButton" 50% "$result/WatchAgainButton"
  --region "$result/WatchAgainButton" 1% "$result/WatchAgainButton/Label")
case "$outcome" in
  won)
    result_checks+=(--region "$result/WinGroup/Title" 1% "$result/WinGroup/Title"
      --region "$result/WinGroup/Reward" 1% "$result/WinGroup/Reward")
    for bar in OutfitBar ArenaBar; do
      result_checks+=(--region "$result/WinGroup/$bar" 50% "$result/WinGroup/$bar/Background" "$result/WinGroup/$bar/Fill")
    done
    ;;
  lost)
    result_checks+=(--region "$result/LoseGroup/Title" 1% "$result/LoseGroup/Title"
      --tol 12 --region-max "$result/WinGroup/OutfitBar" 2% "$result/WinGroup/OutfitBar/Background" "$result/WinGroup/OutfitBar/Fill"
      --region-max "$result/WinGroup/ArenaBar" 2% "$result/WinGroup/ArenaBar/Background" "$result/WinGroup/ArenaBar/Fill")
    ;;
  *)
    echo "FAIL: result: the run printed no result line: $(cat "$out/result.txt" 2>/dev/null)"
    failed=1
    ;;
esac
run_check result "${result_checks[@]}" || failed=1

# The replay of the finishing blow: the result screen has given way to the replay's
# label over the fight, the fighters close up, the player's blue gloves and the red
# ones of an opponent among them; at both sizes.
watch_checks=(--varied
  --region "$result/ReplayLabel" 1% "$result/ReplayLabel/Label"
  --region-max "$result/ContinueButton" 2% "$result/ContinueButton"
  --shaded --region "$arena" 0.02% Glove.kBlue --region "$arena" 0.02% Glove.kRed)
run_check watch-again --size 540 960 "${watch_checks[@]}" || failed=1
run_check watch-again-1080 --size 1080 1920 "${watch_checks[@]}" || failed=1

# The shop: its title, the random-outfit button with its label and price, the way back.
shop=@Scenes/Shop.scene.json:Shop
shop_checks=(--varied
  --region "$shop/Title" 1% "$shop/Title"
  --region "$shop/UnlockButton" 40% "$shop/UnlockButton"
  --region "$shop/UnlockButton" 1% "$shop/UnlockButton/Label"
  --region "$shop/UnlockButton" 0.5% "$shop/UnlockButton/Price/Icon"
  --region "$shop/CloseButton" 1% "$shop/CloseButton/Label")
# Settings: the three switches (on for a new profile) and the back button.
settings=@Scenes/Settings.scene.json:Settings/Panel
settings_checks=(--varied
  --region "$settings/BackButton" 50% "$settings/BackButton"
  --region "$settings/BackButton" 1% "$settings/BackButton/Label")
for toggle in MusicToggle SoundToggle VibrateToggle; do
  settings_checks+=(--region "$settings/$toggle" 1% "$settings/$toggle/Label"
    --region "$settings/$toggle" 5% "$settings/$toggle/Track")
done
# The chest room: six closed chests, each with its free offer, under the title.
chests=@Scenes/ChestRoom.scene.json:ChestRoom
chest_checks=(--varied --region "$chests/Title" 1% "$chests/Title")
for i in 1 2 3 4 5 6; do
  chest_checks+=(--region "$chests/Chests/Chest$i" 10% "$chests/Chests/Chest$i/Chest/Body" "$chests/Chests/Chest$i/Chest/Lid"
    --region "$chests/Chests/Chest$i" 3% "$chests/Chests/Chest$i/FreeButton")
done
for size in "540 960" "1080 1920"; do
  suffix=""
  [ "$size" = "1080 1920" ] && suffix="-1080"
  run_check "Shop$suffix" --size $size "${shop_checks[@]}" || failed=1
  run_check "Settings$suffix" --size $size "${settings_checks[@]}" || failed=1
  run_check "ChestRoom$suffix" --size $size "${chest_checks[@]}" || failed=1
done

# The splash, 3.3 s in: the logo, the version, and the bar part filled (it grows with
# the 10 s wait for a remote configuration there is none of).
splash=@Scenes/Splash.scene.json:SplashCanvas
run_check splash --size 540 960 \
  --region all 40% "$splash/Background" \
  --region "$splash/Logo" 5% "$splash/Logo" \
  --region "$splash/VersionText" 1% "$splash/VersionText" \
  --region "$splash/LoadingBar" 3% "$splash/LoadingBar/Fill" \
  --region "$splash/LoadingBar" 30% "$splash/LoadingBar" || failed=1
# After the match: the interstitial covers the result screen, its creative (a house
# advert for one of the studio's games) in the middle, its countdown at the top and the
# backdrop everywhere else; the banner strip under it is dimmed with the rest.
run_check advert --size 540 960 --varied \
  --region 0,0,1,0.12 60% '#0a0a0f' \
  --region-max 0.12,0.2,0.88,0.8 30% '#0a0a0f' \
  --region 0.3,0.02,0.7,0.08 1% '#ffffff' || failed=1
# The missions menu over home: three rows, each with its name, its progress and its
# claim button (greyed while nothing is done), and the way back; the leaderboard: seven
# rows, the player's lit, and the way back. Checked at both sizes.
missions=@Scenes/Main.scene.json:Overlay/Missions/Menu/Box
board=@Scenes/Main.scene.json:Overlay/Leaderboard/Panel/Box
mission_checks=(--varied
  --region "$missions/Title" 1% "$missions/Title"
  --region "$missions/CloseButton" 50% "$missions/CloseButton")
for i in 0 1 2; do
  mission_checks+=(--region "$missions/Row$i" 0.25% "$missions/Row$i/Name"
    --region "$missions/Row$i" 0.3% "$missions/Row$i/Progress"
    --region "$missions/Row$i/ClaimButton" 50% '#5a6173')
done
board_checks=(--varied
  --region "$board/Title" 1% "$board/Title"
  --region "$board/CloseButton" 50% "$board/CloseButton"
  --region "$board" 5% '#f5c442')
for i in 0 1 2 3 4 5 6; do board_checks+=(--region "$board/Row$i" 0.3% '#ffffff'); done
for size in "540 960" "1080 1920"; do
  suffix=""
  [ "$size" = "1080 1920" ] && suffix="-1080"
  run_check "missions$suffix" --size $size "${mission_checks[@]}" || failed=1
  run_check "leaderboard$suffix" --size $size "${board_checks[@]}" || failed=1
done

# The checks must tell the screens apart: neither screen's pass on the other's picture.
if [ -s "$out/match.png" ] && "$check" "$out/match.png" "${home_checks[@]}" >/dev/null 2>&1; then
  echo "FAIL: the home screen's checks also pass on the match picture"
  failed=1
fi
if [ -s "$out/home.png" ] && "$check" "$out/home.png" "${match_checks[@]}" >/dev/null 2>&1; then
  echo "FAIL: the match's checks also pass on the home picture"
  failed=1
fi

[ $failed -eq 0 ] && echo "screenshots ok (in $out)"
exit $failed
