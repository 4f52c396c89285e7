#!/usr/bin/python3
"""Clear ranges of every real chromatogram in each clipping form, beside an independent Mott
trimmer (Biopython's abi-trim, error probability 0.05) as a reference.

    bench/clipping.py [ampliko-cli] [folder ...]

Prints one row per read and form: clear-range length, Ns in the first and last 10 bases of the
clear range, and how far each trim lies from the reference's (bases; + means ours is further
in). Needs a build of ampliko-cli (default build/release/cli/ampliko-cli) and python3-biopython.
"""
import json
import os
import subprocess
import sys
import tempfile

try:
    from Bio import SeqIO
except ImportError:
    sys.exit("needs Biopython: apt-get install python3-biopython")

here = os.path.dirname(os.path.abspath(__file__))
cli = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "release", "cli", "ampliko-cli")
folders = sys.argv[2:] or [os.path.join(here, "..", "..", "shared", "data", "abif"),
                           os.path.join(here, "..", "..", "shared", "data", "abif", "overlap")]
FORMS = {
    "absolute 20": ["--quality-score-type", "absolute", "--quality-score-clipping", "20"],
    "percent 80": ["--quality-score-type", "percent", "--quality-score-clipping", "80"],
    "mott 0.05": ["--quality-score-type", "mott", "--quality-score-clipping", "0.05"],
    "diversity 20": ["-tqp", "20"],
}


def reference_range(path):
    """0-based start and end (exclusive) of Biopython's Mott trim, or None."""
    record = SeqIO.read(path, "abi")
    quality = record.letter_annotations.get("phred_quality", [])
    if len(record) <= 20 or not quality:
        return None
    start, trim_start, cumulative = False, 0, [0]
    for i in range(1, len(quality)):
        score = cumulative[-1] + 0.05 - 10 ** (quality[i] / -10.0)
        cumulative.append(max(score, 0))
        if score >= 0 and not start:
            trim_start, start = i, True
    return trim_start, cumulative.index(max(cumulative))


def readable(path):
    try:
        return reference_range(path) is not None
    except Exception:
        return False


files = sorted(os.path.join(f, n) for f in folders for n in os.listdir(f)
               if os.path.isfile(os.path.join(f, n)) and not n.endswith(".md") and readable(os.path.join(f, n)))
print("form\tread\tclear_length\tN_first10\tN_last10\tleft_vs_mott\tright_vs_mott")
totals = {}
with tempfile.TemporaryDirectory() as work:
    for form, options in FORMS.items():
        reads = os.path.join(work, "reads.fas")
        args = [cli, "--quiet", "--summary", "--export-reads", reads] + options
        for f in files:
            args += ["-f", f]
        summary = json.loads(subprocess.run(args, check=True, capture_output=True, text=True).stdout)
        sequences = [str(r.seq) for r in SeqIO.parse(reads, "fasta")]
        for f, sample, clear in zip(files, summary["samples"], sequences):
            ref = reference_range(f)
            left = sample["left_trim"] - 1 - ref[0]
            right = ref[1] - sample["right_trim"]
            first, last = clear[:10].count("N"), clear[-10:].count("N")
            print(f"{form}\t{os.path.basename(f)}\t{len(clear)}\t{first}\t{last}\t{left:+d}\t{right:+d}")
            t = totals.setdefault(form, [0, 0, 0, 0])
            t[0] += 1
            t[1] += first > 1 or last > 1 or clear[:1] == "N" or clear[-1:] == "N"
            t[2] += abs(left)
            t[3] += abs(right)
print()
print("form\treads\tdirty_ends\tmean_|left-mott|\tmean_|right-mott|")
for form, (n, dirty, left, right) in totals.items():
    print(f"{form}\t{n}\t{dirty}\t{left / n:.1f}\t{right / n:.1f}")
