#!/usr/bin/env bash
# A one-node Slurm cluster on this host, for the plate workflow's tests and for trying its Slurm
# profile: Debian's munge and slurm-wlm daemons run with a configuration of their own in a
# scratch folder; the system's configuration files are neither read nor changed.
#
#   scripts/slurm-local.sh start [DIR]   start munged, slurmctld and slurmd; wait until the node
#                                        is idle; print the line that points Slurm's commands here
#   scripts/slurm-local.sh stop [DIR]    stop exactly the daemons that start started
#   scripts/slurm-local.sh jobs [DIR]    the completed jobs, from the job completion log
#   scripts/slurm-local.sh env [DIR]     the line to export, again
#
# DIR defaults to $AMPLIKO_SLURM_DIR or /tmp/ampliko-slurm; the node offers $AMPLIKO_SLURM_CPUS
# cores (default: all of this machine's). Slurm 22.05 keeps no accounting for sacct without
# slurmdbd, so finished jobs are read from the job completion log (jobcomp/filetxt).
set -euo pipefail
command=${1:-}
dir=${2:-${AMPLIKO_SLURM_DIR:-/tmp/ampliko-slurm}}
conf=$dir/slurm.conf

usage() {
    sed -n '6,10p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

# The first free TCP port from $1 on (the daemons of another cluster may hold the usual ones).
free_port() {
    local port=$1
    while (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
    echo "$port"
}

write_conf() {
    local host cpus memory
    host=$(hostname -s)
    cpus=${AMPLIKO_SLURM_CPUS:-$(nproc)}
    memory=$(($(awk '/MemTotal/ {print $2}' /proc/meminfo) / 1024 * 9 / 10))
    local ctld_port slurmd_port
    ctld_port=$(free_port 16817)
    slurmd_port=$(free_port $((ctld_port + 1)))
    mkdir -p "$dir/state" "$dir/spool" "$dir/munge"
    cat >"$conf" <<EOF
# Written by scripts/slurm-local.sh: one node, this host.
ClusterName=ampliko-local
SlurmctldHost=$host
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$(id -un)
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobCompType=jobcomp/filetxt
JobCompLoc=$dir/jobcomp.log
JobAcctGatherType=jobacct_gather/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
DefMemPerCPU=1000
MpiDefault=none
ReturnToService=2
SlurmdParameters=config_overrides
SchedulerParameters=sched_interval=1
MinJobAge=300
NodeName=$host CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
}

# Waits up to $1 seconds for a command to succeed.
wait_for() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 5))); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.2
    done
    return 1
}

stop_pid_file() {
    local file=$1
    [ -f "$file" ] || return 0
    local pid
    pid=$(cat "$file")
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        wait_for 10 bash -c "! kill -0 $pid" || kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$file"
}

node_idle() {
    SLURM_CONF=$conf sinfo --noheader --format=%t 2>/dev/null | grep -qx idle
}

start() {
    for tool in munged slurmctld slurmd sinfo sbatch; do
        command -v "$tool" >/dev/null || {
            echo "slurm-local: $tool is not installed (apt-get install slurm-wlm munge)" >&2
            exit 1
        }
    done
    if [ -f "$dir/munged.pid" ] || [ -f "$dir/slurmctld.pid" ]; then
        echo "slurm-local: a cluster is already started in $dir (stop it first)" >&2
        exit 1
    fi
    write_conf
    # A key of its own, readable by this user alone, as munged demands.
    [ -f "$dir/munge/munge.key" ] || dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
    chmod 700 "$dir/munge"
    chmod 400 "$dir/munge/munge.key"
    munged --force --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
        --pid-file="$dir/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munge/munged.seed"
    wait_for 10 test -S "$dir/munge/munge.socket" || {
        echo "slurm-local: munged did not start (see $dir/munged.log)" >&2
        exit 1
    }
    slurmctld -f "$conf" -i
    slurmd -f "$conf"
    if ! wait_for 60 node_idle; then
        echo "slurm-local: the node did not become idle within a minute; logs in $dir" >&2
        SLURM_CONF=$conf sinfo >&2 || true
        stop
        exit 1
    fi
    echo "export SLURM_CONF=$conf"
}

stop() {
    stop_pid_file "$dir/slurmd.pid"
    stop_pid_file "$dir/slurmctld.pid"
    stop_pid_file "$dir/munged.pid"
}

jobs() {
    [ -f "$dir/jobcomp.log" ] || return 0
    # One line per job: JobId=12 UserId=... JobState=COMPLETED ... Name=...
    awk '{
        id = state = name = exit_code = "";
        for (i = 1; i <= NF; i++) {
            split($i, kv, "=");
            if (kv[1] == "JobId") id = kv[2];
            else if (kv[1] == "JobState") state = kv[2];
            else if (kv[1] == "Name") name = kv[2];
            else if (kv[1] == "ExitCode") exit_code = kv[2];
        }
        print id "\t" state "\t" exit_code "\t" name;
    }' "$dir/jobcomp.log"
}

case $command in
    start) start ;;
    stop) stop ;;
    jobs) jobs ;;
    env) echo "export SLURM_CONF=$conf" ;;
    *) usage ;;
esac
