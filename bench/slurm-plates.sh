#!/usr/bin/env bash
# Plates by the hundred through the workflow: locally with two cores, and through the Slurm
# profile on a one-node cluster of two cores started for the run (scripts/slurm-local.sh). Prints the wall
# time of each, the scheduling cost per plate, and checks that both gave the same reports.
#
#   bench/slurm-plates.sh [plates (100)] [wells per plate (96)]
#
# Each well holds one forward/reverse pair, links to the shared chromatogram pairs in turn.
set -euo pipefail
source "$(dirname "$0")/common.sh"
plates=${1:-100}
wells=${2:-96}
for tool in snakemake munged slurmctld slurmd sbatch; do
    command -v "$tool" >/dev/null || { echo "needs $tool: bash scripts/install-deps.sh" >&2; exit 1; }
done
root=$(pwd)
data=$(cd "$bench/../data" && pwd) # links need a path that holds from anywhere
mapfile -t forward < <(ls "$data/abif/overlap"/*_1_F.ab1 | sort)
rows=(A B C D E F G H I J K L M N O P)
for p in $(seq -w 1 "$plates"); do
    mkdir -p "$work/plates/plate$p"
    for w in $(seq 0 $((wells - 1))); do
        well=$(printf '%s%02d' "${rows[$((w / 12))]}" $((w % 12 + 1)))
        f=${forward[$((w % ${#forward[@]}))]}
        name=$(basename "${f%_1_F.ab1}")
        ln -s "$f" "$work/plates/plate$p/${well}_${name}_1_F.ab1"
        ln -s "${f%_1_F.ab1}_2_R.ab1" "$work/plates/plate$p/${well}_${name}_2_R.ab1"
    done
done
cluster="$work/cluster"
trap 'bash "$root/scripts/slurm-local.sh" stop "$cluster" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
# The node offers as many cores as the local run takes, so the two compare like for like.
eval "$(AMPLIKO_SLURM_CPUS=2 bash "$root/scripts/slurm-local.sh" start "$cluster")"

# Seconds a command takes, its output in $work/$1.log.
timed() {
    local name=$1
    shift
    local started ended
    started=$(date +%s.%N)
    (cd "$work" && "$@") >"$work/$name.log" 2>&1 || { cat "$work/$name.log" >&2; exit 1; }
    ended=$(date +%s.%N)
    awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.1f\n", b - a }'
}
snake=(snakemake --snakefile "$root/workflow/Snakefile" --quiet)
config() { echo --config plates="$work/plates" out="$work/$1" cli="$root/$cli"; }

echo "$plates plates of $wells wells ($((plates * wells * 2)) reads)"
local_s=$(timed local "${snake[@]}" --cores 2 $(config local))
echo "local, 2 cores: ${local_s} s"
slurm_s=$(timed slurm env -u CI "${snake[@]}" --profile "$root/workflow/profiles/slurm" $(config slurm))
echo "Slurm, one node: ${slurm_s} s (Snakemake 7 looks at its cluster jobs every 10 s)"
quick_s=$(timed quick env CI=true "${snake[@]}" --profile "$root/workflow/profiles/slurm" $(config quick))
echo "Slurm, one node, Snakemake's status loop at 1 s (as it runs under CI=true): ${quick_s} s"
for run in slurm quick; do
    seconds=${run}_s
    awk -v s="${!seconds}" -v l="$local_s" -v n="$plates" -v run="$run" \
        'BEGIN { printf "%s: scheduling cost per plate %.2f s\n", run, (s - l) / n }'
done
jobs=$(bash "$root/scripts/slurm-local.sh" jobs "$cluster" | grep -c COMPLETED)
echo "Slurm jobs completed: $jobs"
for p in "$work"/local/plate*/; do
    plate=$(basename "$p")
    for run in slurm quick; do
        cmp -s "$p/report.json" "$work/$run/$plate/report.json" || { echo "$run/$plate/report.json differs" >&2; exit 1; }
    done
done
echo "every report the same in the three runs"
