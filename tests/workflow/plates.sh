#!/usr/bin/env bash
# The plate workflow on two small plates made from the real pairs: one named by wells, one whose
# names follow no rule and come with a specimen table, and (given the maker of edited traces) a
# genome-editing plate whose sheet names each pool's control and guide. They run at once
# (--cores 2).
#   plates.sh AMPLIKO_CLI SHARED_DIR [MAKE_EDITED_TRACE]
set -euo pipefail
cli=$1
shared=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$source_dir/tests/support/skip.sh"
[ -d "$shared/data/abif/overlap" ] || skip "no shared data in $shared"
command -v snakemake >/dev/null || skip "snakemake is not installed (scripts/install-deps.sh installs it)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plates/plate1" "$work/plates/plate2"
mapfile -t reads < <(ls "$shared/data/abif/overlap"/*.ab1 | sort)
rows=(A B C D)
for i in 0 1 2 3 4 5 6 7; do # plate 1: four pairs, the well in front of each name
    ln -s "${reads[$i]}" "$work/plates/plate1/${rows[$((i / 2))]}01_$(basename "${reads[$i]}")"
done
printf 'file\tspecimen\twell\tdirection\n' >"$work/plates/plate2/specimen-table.tsv"
for i in 8 9 10 11 12 13 14 15; do # plate 2: four pairs as numbered tubes, the table says which is which
    k=$((i - 8))
    ln -s "${reads[$i]}" "$work/plates/plate2/tube$k.ab1"
    direction=F
    [[ ${reads[$i]} == *_R.ab1 ]] && direction=R
    printf 'tube%d.ab1\tspecimen%d\t%s02\t%s\n' "$k" $((k / 2 + 1)) "${rows[$((k / 2))]}" "$direction" >>"$work/plates/plate2/specimen-table.tsv"
done
maker=${3:-}
if [ -n "$maker" ]; then # plate 3: two edited pools of one control
    mkdir -p "$work/plates/plate3"
    control="$shared/data/abif/overlap/Achl_ACHLO006-09_1_F.ab1"
    ln -s "$control" "$work/plates/plate3/control.ab1"
    printf 'file\tspecimen\twell\tcontrol\tguide\n' >"$work/plates/plate3/specimen-table.tsv"
    for pool in "0 -7:0.5" "1 +T:0.4"; do
        set -- $pool
        guide=$("$maker" "$control" "$work/plates/plate3/pool$1.scf" "pool$1" "$2")
        printf 'pool%d.scf\tpool%d\tA%02d\tcontrol.ab1\t%s\n' "$1" "$1" $(($1 + 1)) "$guide" >>"$work/plates/plate3/specimen-table.tsv"
    done
    printf 'control.ab1\tcontrol\tA03\t\t\n' >>"$work/plates/plate3/specimen-table.tsv"
fi
cd "$work"
snakemake --snakefile "$source_dir/workflow/Snakefile" --cores 2 --quiet \
    --config plates="$work/plates" out="$work/out" cli="$cli" >snakemake.log 2>&1 || { cat snakemake.log; exit 1; }
fail() { echo "$1"; exit 1; }
[ -f out/index.html ] || fail "no index page"
grep -q 'plate1/report.html' out/index.html || fail "the index does not link plate1"
grep -q 'plate2/report.html' out/index.html || fail "the index does not link plate2"
for plate in plate1 plate2; do
    for f in report.html report.json ${plate}_mqc.json specimens.tsv consensus.fasta; do
        [ -s "out/$plate/$f" ] || fail "$plate: no $f"
    done
    [ "$(grep -c '>' "out/$plate/consensus.fasta")" -eq 4 ] || fail "$plate: not four consensus records"
done
/usr/bin/python3 - out <<'PY' || exit 1
import json, sys
for plate, wells in (("plate1", ["A01", "B01", "C01", "D01"]), ("plate2", ["A02", "B02", "C02", "D02"])):
    report = json.load(open(f"{sys.argv[1]}/{plate}/report.json"))
    got = sorted(s["well"] for s in report["specimens"])
    if got != wells or report["unpaired_reads"]:
        sys.exit(f"{plate}: wells {got}, unpaired {report['unpaired_reads']}")
print("both plates assembled, reported and indexed")
PY
if [ -n "$maker" ]; then
    [ "$(grep -c $'\tallele\t-7\t' out/plate3/editing.tsv)" -eq 1 ] || fail "plate3: pool0's -7 is not in editing.tsv"
    [ "$(grep -c $'\tallele\t+1\t' out/plate3/editing.tsv)" -eq 1 ] || fail "plate3: pool1's +1 is not in editing.tsv"
    grep -q '<h2>Genome editing</h2>' out/plate3/report.html || fail "plate3: the report has no genome-editing section"
    echo "the editing plate's pools were read against their control"
fi
