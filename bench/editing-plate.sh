#!/usr/bin/env bash
# A 96-well genome-editing plate through the batch tool: 95 in-silico pools of one shared control
# (each with its own mixture of indels) and the control, the sample sheet naming each pool's
# control and guide; prints the wall time of the run and of one pool.
#   bench/editing-plate.sh [AMPLIKO_CLI] [MAKE_EDITED_TRACE]
# (defaults: the release build's ampliko-cli, the test build's tests/make_edited_trace)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/release/cli/ampliko-cli}
maker=${2:-$here/../build/test/tests/make_edited_trace}
control=$here/../../shared/data/abif/overlap/Achl_ACHLO006-09_1_F.ab1
for f in "$cli" "$maker" "$control"; do [ -e "$f" ] || { echo "missing $f" >&2; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$control" "$work/control.ab1"
printf 'file\tspecimen\twell\tcontrol\tguide\n' >"$work/sheet.tsv"
args=(-f "$work/control.ab1")
for i in $(seq 0 94); do
    well=$(printf '%s%02d' "$(printf "\\x$(printf %x $((65 + i / 12)))")" $((i % 12 + 1)))
    guide=$("$maker" "$control" "$work/pool$i.scf" "pool$i" "-$((i % 40 + 1)):0.$((i % 5 + 3))" "+A:0.1")
    printf 'pool%d.scf\tpool%d\t%s\tcontrol.ab1\t%s\n' "$i" "$i" "$well" "$guide" >>"$work/sheet.tsv"
    args+=(-f "$work/pool$i.scf")
done
printf 'control.ab1\tcontrol\tH12\t\t\n' >>"$work/sheet.tsv"
start=$(date +%s.%N)
"$cli" --data-dir "$work/data" --quiet "${args[@]}" --specimen-table-in "$work/sheet.tsv" --editing "$work/editing.json" \
    --report-html "$work/plate.html" || true
end=$(date +%s.%N)
traces=$(grep -c '"trace"' "$work/editing.json")
echo "96-well editing plate ($traces edited traces, report included): $(echo "$end - $start" | bc) s"
start=$(date +%s.%N)
"$cli" --data-dir "$work/data" --quiet --edited "$work/pool0.scf" --control "$work/control.ab1" --guide "$guide" \
    --editing "$work/one.json"
end=$(date +%s.%N)
echo "one pool against its control (the whole run): $(echo "$end - $start" | bc) s"
