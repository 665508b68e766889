#!/bin/sh
# The real window under Xvfb: start the program in the sample folder, press a key at the start
# prompt, check the main menu on a screenshot, click the "Terminate program" marker, check the
# termination notice, and end the program (a key, or closing the window), which must exit 0.
# Run at the frame's own size at 0,0, at 1280 x 720 and at 3200 x 1628 (the frame composed at
# 0.8 and 2), and at the size the program picks itself on a screen larger than the frame.
#
#   run_window_test.sh VENTRASK WINDOW_CHECK DATA_DIR      (exit 77: no Xvfb here)
set -u
prog=$(realpath "$1")
check=$(realpath "$2")
data=$(realpath "$3")

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "window test skipped: Xvfb is not installed (scripts/install-deps installs it)"
  exit 77
fi
for tool in xdotool xwd; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "window test: $tool is not installed (scripts/install-deps installs it)"
    exit 1
  fi
done

tmp=$(mktemp -d)
xvfb_pid=""
prog_pid=""
cleanup() {
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "window test: $*"
  [ -s "$tmp/out" ] && sed 's/^/  ventrask: /' "$tmp/out"
  exit 1
}

# Xvfb picks a free display and writes its number to the file.
Xvfb -displayfd 3 -screen 0 3300x1700x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
i=0
while [ ! -s "$tmp/display" ]; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    cat "$tmp/xvfb.log"
    fail "Xvfb did not start"
  fi
  sleep 0.1
done
DISPLAY=:$(head -n 1 "$tmp/display")
export DISPLAY

# Takes screenshots until the checker accepts one (about 10 s), then reports its findings.
expect_screen() {
  mode=$1
  n=0
  while [ $n -lt 50 ]; do
    xwd -root -silent >"$tmp/shot.xwd" &&
      "$check" "$mode" "$tmp/shot.xwd" "$X" "$Y" "$WIDTH" "$HEIGHT" 2>/dev/null && return 0
    n=$((n + 1))
    sleep 0.2
  done
  "$check" "$mode" "$tmp/shot.xwd" "$X" "$Y" "$WIDTH" "$HEIGHT"
  fail "the $mode screen is not shown as it must be (window at $X,$Y size ${WIDTH}x$HEIGHT)"
}

expect_exit_0() {
  n=0
  while kill -0 "$prog_pid" 2>/dev/null; do
    n=$((n + 1))
    [ $n -gt 100 ] && fail "the program did not end ($1)"
    sleep 0.1
  done
  wait "$prog_pid"
  rc=$?
  prog_pid=""
  [ "$rc" -eq 0 ] || fail "the program exited with $rc after $1, not 0"
}

# run GEOMETRY ENDING: GEOMETRY is VENTRASK_WINDOW_GEOMETRY ("" for the program's own choice),
# ENDING "key" or "close".
run() {
  geometry=$1
  ending=$2
  : >"$tmp/out"
  if [ -n "$geometry" ]; then
    (cd "$data" && VENTRASK_WINDOW_GEOMETRY=$geometry exec "$prog") >"$tmp/out" 2>&1 &
  else
    (cd "$data" && exec env -u VENTRASK_WINDOW_GEOMETRY "$prog") >"$tmp/out" 2>&1 &
  fi
  prog_pid=$!
  wid=""
  n=0
  while [ -z "$wid" ]; do
    kill -0 "$prog_pid" 2>/dev/null || fail "the program ended before its window appeared"
    n=$((n + 1))
    [ $n -gt 200 ] && fail "no window appeared"
    sleep 0.1
    wid=$(xdotool search --onlyvisible --name '^Ventrask$' 2>/dev/null | head -n 1)
  done
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  # No window manager: focus follows the pointer, so keep it over the window.
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 5))
  xdotool windowfocus "$wid" 2>/dev/null

  expect_screen prompt
  xdotool key space
  expect_screen menu

  # The "Terminate program" marker: its blocks are in columns 50-51 of row 48, frame
  # pixel (396, 592).
  set -- $("$check" point 396 592 "$X" "$Y" "$WIDTH" "$HEIGHT")
  xdotool mousemove "$1" "$2" click 1
  expect_screen notice

  if [ "$ending" = key ]; then
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 5))
    xdotool key space
    expect_exit_0 "a key at the termination notice"
  else
    "$check" close "$wid" || fail "cannot ask the window to close"
    expect_exit_0 "closing the window"
  fi
}

run 1600x814+0+0 key
run 1280x720+0+0 key
run 3200x1628+0+0 key
run "" close
echo "window test passed"
