#!/bin/sh
# Makes docs/zarn-main.png (the main dialog after start-up) and
# docs/zarn-progress.png (with a progress box half way through a step) and
# docs/zarn-quick.png (the Quick Info dialog), docs/zarn-recipients.png (the
# dialog with two recipients chosen), docs/zarn-recipients-box.png (the
# recipients box) and, where the Adwaita style is installed (package
# adwaita-qt6), docs/zarn-dark.png (the dialog in Adwaita-Dark), drawn
# on a virtual X display (Xvfb) when xvfb-run is there, otherwise on Qt's
# offscreen platform.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --target zarn_screenshot
shoot() {
    if command -v xvfb-run >/dev/null 2>&1; then
        QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$build/ui/zarn_screenshot" "$@"
    else
        QT_QPA_PLATFORM=offscreen "$build/ui/zarn_screenshot" "$@"
    fi
    echo "wrote $1"
}
shoot "$root/docs/zarn-main.png"
shoot "$root/docs/zarn-progress.png" --progress
shoot "$root/docs/zarn-quick.png" --quick
shoot "$root/docs/zarn-recipients.png" --recipients
shoot "$root/docs/zarn-recipients-box.png" --recipients-box
if [ -n "$(find /usr/lib -path '*qt6/plugins/styles/*adwaita*' 2>/dev/null | head -1)" ]; then
    shoot "$root/docs/zarn-dark.png" --recipients --style Adwaita-Dark
fi
