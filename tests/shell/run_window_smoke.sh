#!/usr/bin/env bash
# Runs the window smoke test on a virtual display with a private session bus.
# Usage: run_window_smoke.sh PROGRAM PROBE ARTIFACTS_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# Only the virtual display: never a desktop session the test happens to run in.
unset WAYLAND_DISPLAY
export GDK_BACKEND=x11
exec xvfb-run -a -s "-screen 0 1600x1000x24" \
  dbus-run-session -- /usr/bin/python3 "$here/window_smoke.py" "$@"
