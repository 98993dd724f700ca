#!/usr/bin/env bash
# Runs a command with DISPLAY set to a virtual X server of its own (Xvfb), which it starts on a
# free display number and stops afterwards; ORVEX_EXPECT_X11_WINDOW=1 tells the command that it
# must render into a window. Without Xvfb it says so and exits with 77 (CTest counts it skipped).
#   run-under-xvfb.sh <command> [arguments...]
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Skipped: Xvfb is not installed (Tools/setup/install-deps.sh installs it)."
  exit 77
fi
fifo_dir=$(mktemp -d)
trap 'rm -rf "$fifo_dir"' EXIT
# Xvfb writes the display number it chose to file descriptor 3 once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x1280x24 -nolisten tcp 3>"$fifo_dir/display" >"$fifo_dir/log" 2>&1 &
server=$!
for _ in $(seq 1 100); do
  [ -s "$fifo_dir/display" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb did not start:"; cat "$fifo_dir/log"; exit 1
  fi
  sleep 0.1
done
if [ ! -s "$fifo_dir/display" ]; then
  echo "Xvfb chose no display in 10 seconds."; kill "$server"; exit 1
fi
number=$(tr -d '\n' <"$fifo_dir/display")
DISPLAY=":$number" ORVEX_EXPECT_X11_WINDOW=1 "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
