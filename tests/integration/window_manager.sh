#!/usr/bin/env bash
# Runs a command with a window manager (openbox) on the display
# (tools/with-session provides one) and stops the window manager after it.
set -euo pipefail
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  wmctrl -m >/dev/null 2>&1 && break
  sleep 0.1
done
"$@"
