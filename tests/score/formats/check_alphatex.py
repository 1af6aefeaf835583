#!/usr/bin/env python3
"""Reads the alphaTex that `fretwright convert` writes for every MIDI file of a folder back with
alphaTab (node and the @coderline/alphatab package) and checks that every note comes back with its
pitch, string and fret, against the JSON of the same conversion.

  check_alphatex.py --fretwright PROG --midi DIR --alphatab NODE_MODULES/@coderline/alphatab [-j N]

Exits 77 (skipped) when the folder, node or the package is missing.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the source tree stays as it is
from conversions import SKIP, convert_all, midi_files



def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--fretwright", required=True)
    parser.add_argument("--midi", required=True)
    parser.add_argument("--alphatab", required=True, help="the package folder")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1)
    args = parser.parse_args()
    module = os.path.join(args.alphatab, "dist", "alphaTab.mjs")
    if not os.path.isdir(args.midi) or shutil.which("node") is None or not os.path.exists(module):
        print("skipped: needs %s, node and %s" % (args.midi, module))
        return SKIP
    files = midi_files(args.midi)
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "alphatex_notes.mjs")
    work = tempfile.mkdtemp(prefix="fretwright-alphatex-")
    try:
        def note_cut(base, suffix, stderr):
            # A document cut short at its bound holds the notes before the cut only.
            cut = re.search(rb"document stops after measure \d+ \(at tick (\d+)\)", stderr)
            if suffix == ".atex" and cut:
                with open(base + ".cut", "w") as f:
                    f.write(cut.group(1).decode())

        converted = convert_all(args.fretwright, files, work, args.jobs, [".atex", ".json"], on_stderr=note_cut)
        print("%d of %d MIDI files converted" % (len(converted), len(files)))

        def read_back(batch):
            try:
                result = subprocess.run(["node", "--max-old-space-size=8192", script, "file://" + module] +
                                        [base + ".atex" for _, base in batch],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=1800)
                stdout = result.stdout
            except subprocess.TimeoutExpired as expired:
                stdout = expired.stdout.decode() if isinstance(expired.stdout, bytes) else (expired.stdout or "")
            lines = dict(line.split("\t", 1) for line in stdout.splitlines() if "\t" in line)
            return [(midi, base, lines.get(base + ".atex")) for midi, base in batch]

        batches = [converted[i::args.jobs] for i in range(args.jobs)]
        failures = notes = 0
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for done in pool.map(read_back, batches):
                for midi, base, line in done:
                    with open(base + ".json") as f:
                        score = json.load(f)
                    cut = float("inf")
                    if os.path.exists(base + ".cut"):
                        with open(base + ".cut") as f:
                            cut = int(f.read())
                    expected = collections.Counter("%d %d %d %d" % (p, n["pitch"], n["string"], n["fret"])
                                                   for p, part in enumerate(score["parts"]) for n in part["notes"]
                                                   if n["onset"] < cut)
                    notes += sum(expected.values())
                    if line is None or line.startswith("ERROR"):
                        failures += 1
                        print("not read: %s %s" % (midi, line or "(alphaTab stopped)"))
                        continue
                    got = collections.Counter(x for x in line.split(",") if x)
                    if got != expected:
                        failures += 1
                        print("notes differ: %s (missing %s, extra %s)"
                              % (midi, list((expected - got).items())[:3], list((got - expected).items())[:3]))
        print("%d documents read back with every note, %d not; %d notes" % (len(converted) - failures, failures, notes))
        return 0 if failures == 0 else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
