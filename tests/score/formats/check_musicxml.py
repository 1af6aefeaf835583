#!/usr/bin/env python3
"""Checks the MusicXML that `fretwright convert` writes for every MIDI file of a folder.

  check_musicxml.py schema    --fretwright PROG --midi DIR --schemas DIR [-j N]
  check_musicxml.py musescore --fretwright PROG --midi DIR --musescore PROG [-j N] [--max-mb N] [--all] [--require-fingering]

schema: every document validates against the MusicXML 4.0 schema (xmllint, offline, with its catalog).
musescore: MuseScore opens every document and writes it back as MusicXML; every note of the tablature
staves comes back in its measure with its pitch, and (with --require-fingering) its string and fret.
MuseScore takes minutes for a document of tens of MB, so documents above --max-mb (8) are left out.
MuseScore spends 0.5 to several CPU-seconds on each document, so by default it reads a fixed sample: every
document up to 0.5 MB and every tenth larger one (in the order of the MIDI paths); --all, or FRETWRIGHT_FULL_CHECKS=1
in the environment, has it read every document.
Files that do not convert are counted, not checked. Exits 77 (skipped) when the folder or a tool is missing.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True  # the source tree stays as it is
from conversions import SKIP, balanced, convert_all, midi_files, sample


def chunks(items, count):
    size = max(1, (len(items) + count - 1) // count)
    return [items[i:i + size] for i in range(0, len(items), size)]


def check_schema(documents, schemas, jobs):
    xsd = os.path.join(schemas, "musicxml.xsd")
    env = dict(os.environ, XML_CATALOG_FILES=os.path.join(schemas, "catalog.xml"))

    def validate(batch):
        result = subprocess.run(["xmllint", "--nonet", "--noout", "--schema", xsd] + [d for _, d in batch],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
        names = {d: m for m, d in batch}
        return [(names[line.split(" fails to validate")[0]], line)
                for line in result.stderr.splitlines() if line.endswith("fails to validate")], result.stderr

    failures = []
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for failed, log in pool.map(validate, chunks(documents, jobs * 4)):
            failures += failed
            if failed:
                sys.stderr.write(log[:4000])
    for midi, _ in failures:
        print("invalid: %s" % midi)
    print("%d documents validated, %d invalid" % (len(documents) - len(failures), len(failures)))
    return not failures


def tab_notes(path):
    """(part, measure) -> sorted [(pitch, string, fret)] of the notes of the tablature staves."""
    steps = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
    notes = collections.defaultdict(list)
    root = ET.parse(path).getroot()
    for p, part in enumerate(root.findall("part")):
        for m, measure in enumerate(part.findall("measure")):
            for note in measure.findall("note"):
                pitch = note.find("pitch")
                if pitch is None or note.findtext("staff", "1") != "2" or note.find("grace") is not None:
                    continue
                value = (steps[pitch.findtext("step")] + int(float(pitch.findtext("alter", "0"))) +
                         12 * (int(pitch.findtext("octave")) + 1))
                technical = note.find("notations/technical")
                string = fret = None
                if technical is not None and technical.find("fret") is not None:
                    string, fret = int(technical.findtext("string")), int(technical.findtext("fret"))
                notes[(p, m)].append((value, string, fret))
    return {key: sorted(value, key=lambda n: (n[0], n[1] or 0, n[2] or 0)) for key, value in notes.items()}


SAMPLE_SMALL_BYTES = 500000
SAMPLE_EVERY = 10


def check_musescore(documents, musescore, jobs, require_fingering, max_mb, full):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    too_large = [d for d in documents if os.path.getsize(d[1]) > max_mb * 1e6]
    documents = [d for d in documents if os.path.getsize(d[1]) <= max_mb * 1e6]
    for midi, document in too_large:
        print("left out (%.1f MB): %s" % (os.path.getsize(document) / 1e6, midi))
    if not full:
        count = len(documents)
        documents = sample(documents, lambda d: os.path.getsize(d[1]), SAMPLE_SMALL_BYTES, SAMPLE_EVERY)
        print("a sample of %d of the %d documents up to %g MB (--all or FRETWRIGHT_FULL_CHECKS=1 for every one)"
              % (len(documents), count, max_mb))

    def run(batch):
        handle, job = tempfile.mkstemp(suffix=".json")
        with os.fdopen(handle, "w") as out:
            json.dump([{"in": d, "out": d + ".back.musicxml"} for _, d in batch], out)
        try:
            subprocess.run([musescore, "-j", job], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           env=env, timeout=900)
        except subprocess.TimeoutExpired:
            pass
        finally:
            os.unlink(job)

    def run_batch(batch):
        # One MuseScore run converts a whole batch, as it is slow to start; a document that
        # one run left without output gets a run of its own.
        run(batch)
        for item in batch:
            if not os.path.exists(item[1] + ".back.musicxml"):
                run([item])
        return batch

    unopened, notes, pitch_lost, fingering_changed, files_changed = [], 0, 0, 0, 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for batch in pool.map(run_batch, balanced(documents, jobs, lambda d: os.path.getsize(d[1]))):
            for midi, document in batch:
                back = document + ".back.musicxml"
                if not os.path.exists(back):
                    unopened.append(midi)
                    continue
                written, read = tab_notes(document), tab_notes(back)
                changed = False
                for key, ours in written.items():
                    theirs = read.get(key, [])
                    notes += len(ours)
                    pitches = collections.Counter(n[0] for n in theirs)
                    for n in ours:
                        if pitches[n[0]] > 0:
                            pitches[n[0]] -= 1
                        else:
                            pitch_lost += 1
                    kept = collections.Counter(theirs)
                    for n in ours:
                        if kept[n] > 0:
                            kept[n] -= 1
                        else:
                            fingering_changed += 1
                            changed = True
                files_changed += changed
    for midi in unopened:
        print("not opened: %s" % midi)
    print("%d documents opened and written back, %d not, %d left out; %d notes, %d not back with their pitch in "
          "their measure; %d with another string or fret (in %d documents)"
          % (len(documents) - len(unopened), len(unopened), len(too_large), notes, pitch_lost, fingering_changed,
             files_changed))
    return not unopened and pitch_lost == 0 and (not require_fingering or fingering_changed == 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("check", choices=["schema", "musescore"])
    parser.add_argument("--fretwright", required=True)
    parser.add_argument("--midi", required=True)
    parser.add_argument("--schemas")
    parser.add_argument("--musescore", default="mscore3")
    parser.add_argument("--require-fingering", action="store_true")
    parser.add_argument("--max-mb", type=float, default=8)
    parser.add_argument("--all", action="store_true", help="MuseScore reads every document, not a sample")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--keep", help="write the documents into this folder and keep them")
    args = parser.parse_args()

    if not os.path.isdir(args.midi):
        print("skipped: no folder %s" % args.midi)
        return SKIP
    tool = "xmllint" if args.check == "schema" else args.musescore
    if shutil.which(tool) is None or (args.check == "schema" and not args.schemas):
        print("skipped: %s not found" % tool)
        return SKIP
    files = midi_files(args.midi)
    work = args.keep or tempfile.mkdtemp(prefix="fretwright-musicxml-")
    os.makedirs(work, exist_ok=True)
    try:
        documents = [(midi, base + ".musicxml")
                     for midi, base in convert_all(args.fretwright, files, work, args.jobs, [".musicxml"])]
        print("%d of %d MIDI files converted" % (len(documents), len(files)))
        if args.check == "schema":
            ok = check_schema(documents, args.schemas, args.jobs)
        else:
            full = args.all or os.environ.get("FRETWRIGHT_FULL_CHECKS") == "1"
            ok = check_musescore(documents, args.musescore, args.jobs, args.require_fingering, args.max_mb, full)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
