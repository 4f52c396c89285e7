#!/usr/bin/env bash
# The plate workflow through its Slurm profile on a one-node cluster this test starts and stops
# itself (scripts/slurm-local.sh): every plate runs as a Slurm job and gives the same bytes as a
# local run; a job cancelled mid-run fails alone and the next run does it again; a plate with a
# file that cannot be read fails alone, named with its reason in the index, and completes once
# mended.
#   slurm.sh AMPLIKO_CLI SHARED_DIR
set -euo pipefail
cli=$1
shared=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$source_dir/tests/support/skip.sh"
[ -d "$shared/data/abif/overlap" ] || skip "no shared data in $shared"
for tool in snakemake munged slurmctld slurmd sbatch scancel; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs snakemake, slurm-wlm and munge)"
done
work=$(mktemp -d)
cluster="$work/cluster"
cleanup() {
    bash "$source_dir/scripts/slurm-local.sh" stop "$cluster" || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "slurm: $1" >&2
    exit 1
}
eval "$(bash "$source_dir/scripts/slurm-local.sh" start "$cluster")"
[ -n "${SLURM_CONF:-}" ] || fail "the cluster did not start"

# Three plates of four pairs each, named by wells.
mapfile -t reads < <(ls "$shared/data/abif/overlap"/*.ab1 | sort)
rows=(A B C D)
for plate in 1 2 3; do
    mkdir -p "$work/plates/p$plate"
    for i in 0 1 2 3 4 5 6 7; do
        k=$(((i + 4 * plate) % ${#reads[@]} / 2 * 2 + i % 2))
        ln -s "${reads[$k]}" "$work/plates/p$plate/${rows[$((i / 2))]}0${plate}_$(basename "${reads[$k]}")"
    done
done
# A batch tool that stops for a while on plate p2 as long as the marker file exists, saying its
# Slurm job, so that the job can be cancelled mid-run.
cat >"$work/slow-cli.sh" <<EOF
#!/usr/bin/env bash
if [ -e "$work/slow" ] && [[ "\$*" == *"/plates/p2/"* ]]; then
    echo "\${SLURM_JOB_ID:-}" >"$work/slow.jobid"
    sleep 120
fi
exec "$cli" "\$@"
EOF
chmod +x "$work/slow-cli.sh"
cd "$work"

run() { # run OUT [snakemake options...]: the exit status of the run, its log in OUT.log
    local out=$1
    shift
    local status=0
    snakemake --snakefile "$source_dir/workflow/Snakefile" "$@" \
        --config plates="$work/plates" out="$work/$out" cli="$work/slow-cli.sh" >"$work/$out.log" 2>&1 || status=$?
    return $status
}
on_slurm=(--profile "$source_dir/workflow/profiles/slurm" --restart-times 0 --latency-wait 10)
outputs() { # the files a plate leaves
    echo report.html report.json "$1_mqc.json" specimens.tsv consensus.fasta
}
same_as_local() { # same_as_local OUT PLATE...: every output byte-identical to the local run's
    local out=$1
    shift
    for plate in "$@"; do
        for f in $(outputs "$plate"); do
            cmp -s "local/$plate/$f" "$out/$plate/$f" || fail "$out/$plate/$f differs from the local run's"
        done
    done
}
submitted() { # the job ids sbatch gave a run
    sed -n "s/.*with external jobid '\([0-9]*\)'.*/\1/p" "$1"
}

run local --cores 2 || { cat local.log; fail "the local run failed"; }
[ -s local/index.html ] || fail "the local run wrote no index"

# 1. The profile as a user runs it: one Slurm job per plate, and the same bytes.
run slurm "${on_slurm[@]}" || { cat slurm.log; fail "the run through Slurm failed"; }
mapfile -t jobs < <(submitted slurm.log)
[ ${#jobs[@]} -eq 3 ] || fail "expected 3 jobs submitted through sbatch, found ${#jobs[@]}"
for id in "${jobs[@]}"; do
    bash "$source_dir/scripts/slurm-local.sh" jobs "$cluster" | grep -qP "^$id\tCOMPLETED\t0:0\t" ||
        fail "job $id is not in the job completion log as COMPLETED"
done
same_as_local slurm p1 p2 p3
cmp -s local/index.html slurm/index.html || fail "the index differs from the local run's"
echo "3 plates ran as Slurm jobs ${jobs[*]}, outputs as a local run's"

# 2. A plate job cancelled mid-run: the others complete, the index names it, the next run redoes it.
touch slow
run cancel "${on_slurm[@]}" &
runner=$!
for _ in $(seq 150); do
    [ -s slow.jobid ] && break
    sleep 0.2
done
[ -s slow.jobid ] || fail "the slow plate's job never started"
scancel "$(cat slow.jobid)"
status=0
wait $runner || status=$?
[ $status -ne 0 ] || fail "a run whose job was cancelled ended with status 0"
bash "$source_dir/scripts/slurm-local.sh" jobs "$cluster" | grep -qP "^$(cat slow.jobid)\tCANCELLED" ||
    fail "the cancelled job is not in the job completion log as CANCELLED"
same_as_local cancel p1 p3
[ ! -e cancel/p2/report.json ] || fail "the cancelled plate left a report"
grep -q '<td>p2</td>' cancel/index.html || fail "the index does not list the cancelled plate"
rm slow
run cancel "${on_slurm[@]}" || { cat cancel.log; fail "the run after the cancelled one failed"; }
same_as_local cancel p1 p2 p3
cmp -s local/index.html cancel/index.html || fail "the index after the rerun differs from the local run's"
echo "a cancelled plate job was run again by the next run"

# 3. A plate with a file that cannot be read fails alone, its reason in the index; mended, it completes.
mkdir -p plates/p4
cp -P plates/p1/A01_* plates/p4/
printf 'not a chromatogram\n' >plates/p4/B01_broken.ab1
run broken "${on_slurm[@]}" && fail "a run with an unreadable plate ended with status 0"
same_as_local broken p1 p2 p3
[ ! -e broken/p4/report.json ] || fail "the unreadable plate left a report"
grep -q 'B01_broken.ab1' broken/p4/ampliko.log || fail "the plate's log does not name the file"
grep -A1 '<td>p4</td>' broken/index.html | grep -q 'B01_broken.ab1' || fail "the index does not give the plate's reason"
rm plates/p4/B01_broken.ab1
run broken "${on_slurm[@]}" || { cat broken.log; fail "the run after mending the plate failed"; }
[ -s broken/p4/report.json ] || fail "the mended plate has no report"
grep -q 'p4/report.html' broken/index.html || fail "the index does not link the mended plate"
! grep -q 'Failed plates' broken/index.html || fail "the index still lists a failed plate"
echo "an unreadable plate failed alone with its reason and completed once mended"
