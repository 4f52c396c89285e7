#!/usr/bin/env bash
# A plate report of the real pairs under well names, opened in headless Chromium.
#   browser_check.sh AMPLIKO_CLI SHARED_DIR
set -euo pipefail
cli=$1
shared=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/skip.sh"
[ -d "$shared/data/abif/overlap" ] || skip "no shared data in $shared"
for tool in /usr/bin/chromium /usr/bin/chromedriver; do
    [ -x "$tool" ] || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done
/usr/bin/python3 -c 'import selenium' 2>/dev/null || skip "python3-selenium is not installed"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=()
n=0
for read in $(ls "$shared/data/abif/overlap"/*.ab1 | sort); do
    well=$(printf '%s%02d' "$(printf "\\x$(printf %x $((65 + n / 2)))")" 5)
    ln -s "$read" "$work/${well}_$(basename "$read")"
    args+=(-f "$work/${well}_$(basename "$read")")
    n=$((n + 1))
done
"$cli" --data-dir "$work/data" --quiet "${args[@]}" --by-specimen --quality-score-clipping 20 -a --report-html "$work/plate.html"
HOME="$work" /usr/bin/python3 "$here/browser_check.py" "$work/plate.html" 96
