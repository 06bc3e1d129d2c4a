#!/bin/sh
# Makes doc/screenshot.png, the picture of the game in README.md: a short
# whole game in an 80 x 25 xterm with DejaVu Sans Mono, on an X server of
# its own (Xvfb), the guesses typed with xdotool. The clock is frozen at
# midnight with faketime, so the secret is always 7641.
#
#   sh doc/screenshot.sh [game-binary] [picture]
#
# Needs xvfb, xterm, xdotool, imagemagick, faketime and fonts-dejavu-core.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
game=$(cd "$(dirname "${1:-$here/../build/bulls-and-cows}")" && pwd)/$(basename "${1:-bulls-and-cows}")
picture=${2:-$here/screenshot.png}
[ -x "$game" ] || { echo "screenshot.sh: no game at $game (run make first)" >&2; exit 2; }

# A display number nobody uses.
display=77
while [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ]; do
  display=$((display + 1))
done

xvfb=""
xterm=""
finish() {
  [ -z "$xterm" ] || kill "$xterm" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap finish EXIT
trap 'exit 1' HUP INT TERM

Xvfb :$display -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:$display
tries=0
until xdotool getmouselocation >/dev/null 2>&1; do
  tries=$((tries + 1))
  [ $tries -lt 50 ] || { echo "screenshot.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done

LANG=C.UTF-8 LC_ALL=C.UTF-8 FAKETIME_DONT_FAKE_MONOTONIC=1 \
  xterm -class BullsAndCowsShot -geometry 80x25+0+0 -fa 'DejaVu Sans Mono' -fs 12 -u8 \
  -bg black -fg '#c0c0c0' -e faketime -f '2026-12-22 00:00:00' "$game" &
xterm=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --class BullsAndCowsShot | head -n 1)
[ -n "$window" ] || { echo "screenshot.sh: no xterm window" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 1

# A refused line among the guesses, and the secret last.
for guess in 1234 5678 7 7614 7641; do
  xdotool type --delay 60 "$guess"
  xdotool key Return
  sleep 0.4
done
sleep 0.5
timeout 10 import -window "$window" "$picture"
# The game waits for a key at its end; this one ends it.
xdotool key space
sleep 0.3
echo "screenshot.sh: wrote $picture"
