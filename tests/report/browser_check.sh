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

# A plate of edited pools of one control, with the sample sheet that names their control and
# guide: the report's genome-editing section.
maker=${3:-}
[ -n "$maker" ] || exit 0
edit="$work/editing"
mkdir -p "$edit"
control="$shared/data/abif/overlap/Achl_ACHLO006-09_1_F.ab1"
ln -s "$control" "$edit/control.ab1"
printf 'file\tspecimen\twell\tcontrol\tguide\n' >"$edit/sheet.tsv"
pools=("-7:0.6" "+A:0.3 -12:0.3" "-3:0.9" "-1:0.05")
for i in "${!pools[@]}"; do
    well=$(printf 'B%02d' $((i + 1)))
    # shellcheck disable=SC2086
    guide=$("$maker" "$control" "$edit/pool$i.scf" "pool$i" ${pools[$i]})
    printf 'pool%d.scf\tpool%d\t%s\tcontrol.ab1\t%s\n' "$i" "$i" "$well" "$guide" >>"$edit/sheet.tsv"
done
printf 'control.ab1\tcontrol\tB05\t\t\n' >>"$edit/sheet.tsv"
"$cli" --data-dir "$work/data" --quiet -f "$edit/control.ab1" -f "$edit/pool0.scf" -f "$edit/pool1.scf" -f "$edit/pool2.scf" \
    -f "$edit/pool3.scf" --specimen-table-in "$edit/sheet.tsv" -a --editing "$edit/editing.json" --report-html "$edit/plate.html"
HOME="$work" /usr/bin/python3 "$here/browser_check.py" "$edit/plate.html" 96 --editing 4
