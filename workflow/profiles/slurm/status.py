#!/usr/bin/env python3
"""A Slurm job's state as Snakemake's cluster-status asks for it: success, running or failed.

    status.py JOBID

sacct answers where the cluster keeps accounting; without it (Debian's Slurm without slurmdbd)
scontrol knows the job for MinJobAge seconds after it ended.
"""
import subprocess
import sys

RUNNING = {"PENDING", "CONFIGURING", "RUNNING", "COMPLETING", "SUSPENDED", "REQUEUED", "RESIZING", "STAGE_OUT", "SIGNALING"}


def state_from_sacct(job):
    try:
        out = subprocess.run(["sacct", "-j", job, "-X", "-n", "-P", "-o", "State"], capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if out.returncode != 0 or not out.stdout.strip():
        return None
    return out.stdout.split()[0].rstrip("+")


def state_from_scontrol(job):
    try:
        out = subprocess.run(["scontrol", "show", "job", "-o", job], capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None
    for field in out.stdout.split():
        if field.startswith("JobState="):
            return field.split("=", 1)[1]
    return None


def main(job):
    state = state_from_sacct(job) or state_from_scontrol(job)
    if state is None:
        # Forgotten by both: Snakemake's own markers of the job's end decide, so say it runs.
        print("running")
    elif state == "COMPLETED":
        print("success")
    elif state in RUNNING:
        print("running")
    else:
        print("failed")


if __name__ == "__main__":
    main(sys.argv[1])
