#!/bin/sh
# Starts the dialog on a virtual display with its own session and accessibility
# bus, and prints its controls as a screen reader sees them over AT-SPI.
# Needs xvfb, xauth, dbus, at-spi2-core and python3-pyatspi (Debian's python3).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
[ -x "$build/ui/zarn" ] || { echo "check-accessibility: build the dialog first (make build)" >&2; exit 1; }
exec dbus-run-session -- sh -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  sleep 1
  pidfile=$(mktemp)
  # The dialog writes down its own process id, so that exactly it is ended.
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb xvfb-run -a \
    sh -c "echo \$\$ > \"\$1\"; exec \"\$2\"" dialog "$pidfile" "$1/ui/zarn" >/dev/null 2>&1 &
  display=$!
  /usr/bin/python3 "$2/docs/atspi-names.py" Zarn
  status=$?
  # Ending the dialog ends xvfb-run, which takes its display down.
  [ -s "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
  wait "$display" 2>/dev/null || true
  rm -f "$pidfile"
  exit $status
' check-accessibility "$build" "$root"
