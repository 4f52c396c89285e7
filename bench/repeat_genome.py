#!/usr/bin/env python3
"""A bacterial-like genome with the repeat families every real one has, for assembly benchmarks.

    repeat_genome.py OUT.fasta LENGTH SEED [--truth OUT.tsv]

Random sequence at 50 % GC with planted copies (positions chosen at random, apart from each
other): an operon of 5 kb five times, ten insertion elements of 1.0-1.5 kb (two families of
five), a tandem repeat of a 180-base unit three times, and three pairs of 2 kb stretches at 98 %
identity. With --truth, one line per planted copy: family, start, end (0-based, half-open).
Deterministic: the same arguments give the same bytes.
"""
import argparse
import random


def random_sequence(rng, n, gc=0.5):
    at, cg = (1 - gc) / 2, gc / 2
    return "".join(rng.choices("ACGT", weights=[at, cg, cg, at], k=n))


def mutated(rng, seq, identity):
    out = list(seq)
    for i in range(len(out)):
        if rng.random() > identity:
            out[i] = rng.choice([b for b in "ACGT" if b != out[i]])
    return "".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out")
    ap.add_argument("length", type=int)
    ap.add_argument("seed", type=int)
    ap.add_argument("--truth")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    genome = list(random_sequence(rng, a.length))
    copies = []  # (family, sequence)
    operon = random_sequence(rng, 5000)
    copies += [("operon", operon)] * 5
    for family in range(2):
        element = random_sequence(rng, rng.randint(1000, 1500))
        copies += [(f"insertion_element_{family + 1}", element)] * 5
    unit = random_sequence(rng, 180)
    copies.append(("tandem_3x180", unit * 3))
    for pair in range(3):
        stretch = random_sequence(rng, 2000)
        copies += [(f"near_copy_{pair + 1}", stretch), (f"near_copy_{pair + 1}", mutated(rng, stretch, 0.98))]
    # Places spread over the genome, each copy in a slot of its own so none overlap.
    slots = len(copies)
    slot = a.length // slots
    order = list(range(slots))
    rng.shuffle(order)
    truth = []
    for (family, seq), k in zip(copies, order):
        if slot <= len(seq) + 200:
            raise SystemExit(f"{a.length} bases leave too little room for {slots} repeat copies")
        start = k * slot + rng.randint(100, slot - len(seq) - 100)
        genome[start : start + len(seq)] = seq
        truth.append((family, start, start + len(seq)))
    with open(a.out, "w") as out:
        out.write(f">repeat_genome_{a.length}_{a.seed}\n")
        text = "".join(genome)
        for i in range(0, len(text), 80):
            out.write(text[i : i + 80] + "\n")
    if a.truth:
        with open(a.truth, "w") as out:
            out.write("family\tstart\tend\n")
            for family, start, end in sorted(truth, key=lambda t: t[1]):
                out.write(f"{family}\t{start}\t{end}\n")


if __name__ == "__main__":
    main()
