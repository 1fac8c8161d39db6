#!/bin/bash
# Runs Orca (its speech logged to a debug file) beside the dialog on a virtual
# display with its own session and accessibility bus, presses "Perform" over
# AT-SPI and prints what Orca says about the outcome. Needs xvfb, dbus,
# at-spi2-core, python3-gi, gir1.2-atspi-2.0 and orca (speech-dispatcher is
# not needed: Orca logs what it would say).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
[[ -x $build/ui/zarn ]] || { echo "check-orca: build the dialog first (make build)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export work build root
dbus-run-session -- bash -c '
  mkdir -p "$work/run" "$work/home" && chmod 700 "$work/run" && cd "$work" && echo data > data.txt
  export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config TMPDIR=$work/run
  exec 3> display
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 & xvfb=$!
  for _ in $(seq 50); do [[ -s display ]] && break; sleep 0.1; done
  export DISPLAY=:$(cat display) QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & bus=$!
  sleep 1
  orca --debug-file="$work/orca.txt" >/dev/null 2>&1 & orca=$!
  sleep 5
  /usr/bin/python3 "$root/tests/ui/atspi/hear-outcome.py" "Operation successful." "$work/listening" &
  listener=$!
  sleep 1
  "$build/ui/zarn" data.txt >/dev/null 2>&1 & dialog=$!
  wait $listener
  sleep 3
  kill $dialog; sleep 2; kill $orca; sleep 1; kill $bus $xvfb
' 2>/dev/null
grep "SPEECH OUTPUT" "$work/orca.txt" | grep -i "operation" || { echo "check-orca: Orca said nothing of the outcome"; exit 1; }
