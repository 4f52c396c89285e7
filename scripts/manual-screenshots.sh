#!/usr/bin/env bash
# Makes the manual's pictures from the real windows: the GUI suites that show them run on a
# virtual X display, and their pictures replace those in docs/images (commit them).
# Usage: scripts/manual-screenshots.sh [test build folder] [picture folder]
set -euo pipefail
cd "$(dirname "$0")/.."
gui=${1:-build/test}/tests/gui
out=${2:-docs/images}

# The window system's libraries keep caches for the life of the process: not our leaks.
export ASAN_OPTIONS=detect_leaks=0
run() { # suite test-function...
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$gui/$1" "${@:2}" >/dev/null
}
run gui_WalkThrough_tests openTrimAssembleExportSaveAndReopen
run gui_ContigEditForm_tests realContigFromTheMainWindow
run gui_SequenceEditForm_tests realChromatogram
run gui_TrimForm_tests checkingAndDeletingRecords
run gui_AssemblyForm_tests fillClampAndWriteBack specimenResultsWindow

mkdir -p "$out"
# Each screenshot under the name the manual gives it.
for picture in walk-1-trimmed walk-2-assembled walk-3-edited sequence-viewer trimming assembly specimens:plate-results; do
    cp "$gui/screenshots/${picture%%:*}.png" "$out/${picture##*:}.png"
done
echo "manual pictures in $out"
