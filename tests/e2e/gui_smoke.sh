#!/usr/bin/env bash
# Starts the real program on a virtual display with two chromatograms and -a, waits for the
# main window, takes a screenshot, ends it as at log-out and checks that the pair was
# assembled. Skipped (77) where no virtual display server exists, and failed for it under CI.
# Usage: gui_smoke.sh PROGRAM SHARED_DIR SCREENSHOT
set -u
program=$1 shared=$2 screenshot=$3
source "$(dirname "$0")/../support/skip.sh"
command -v Xvfb >/dev/null && command -v xwininfo >/dev/null || skip "Xvfb or xwininfo missing"
[ -d "$shared/data/abif" ] || skip "shared sample data missing"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
home=$(mktemp -d)
trap 'kill $app $xvfb 2>/dev/null; rm -rf "$home"' EXIT
sleep 1
reads="$shared/data/abif/overlap/Achl_ACHLO006-09"
# Leak reports of the display libraries at exit are not ours to mend.
HOME=$home DISPLAY=$display QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 "$program" -f "${reads}_1_F.ab1" -f "${reads}_2_R.ab1" -tqp 20 -a >/dev/null 2>&1 &
app=$!
for _ in $(seq 1 60); do
    # The caption ends with the program's name; the project's name and a change mark come first.
    if DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -q 'Ampliko - Sequence Assembler"'; then
        sleep 2
        kill -0 "$app" 2>/dev/null || { echo "the program ended early"; exit 1; }
        if command -v import >/dev/null; then
            DISPLAY=$display import -window root "$screenshot" 2>/dev/null && echo "screenshot: $screenshot"
        fi
        echo "main window shown"
        # Asked to end as at log-out: it ends at once, asking nothing, with its configuration
        # written and the unsaved project kept for the next start.
        kill -TERM "$app"
        running() { kill -0 "$app" 2>/dev/null && [ "$(ps -o stat= -p "$app" | cut -c1)" != Z ]; }
        for _ in $(seq 1 40); do running || break; sleep 0.25; done
        running && { echo "still running after SIGTERM"; exit 1; }
        wait "$app"; status=$?
        [ "$status" -eq 0 ] || { echo "ended with status $status after SIGTERM"; exit 1; }
        [ -f "$home/.config/ampliko/Ampliko Configuration.xml" ] || { echo "no configuration written"; exit 1; }
        kept="$home/.local/share/ampliko/autosave.ampliko"
        [ -f "$kept" ] || { echo "no autosave copy of the project"; exit 1; }
        # What -a did, as the kept project holds it: the pair in one contig.
        contigs=$(grep -o '<contig ' "$kept" | wc -l)
        [ "$contigs" -eq 1 ] || { echo "-a gave $contigs contigs where the pair makes one"; exit 1; }
        grep -q 'contigid="1"' "$kept" || { echo "-a left the reads outside the contig"; exit 1; }
        echo "ended cleanly on SIGTERM"
        exit 0
    fi
    sleep 0.5
done
echo "no window with the caption '… Ampliko - Sequence Assembler' appeared"
exit 1
