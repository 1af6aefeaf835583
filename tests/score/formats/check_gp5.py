#!/usr/bin/env python3
"""Reads the Guitar Pro 5 files that `fretwright convert` writes for every MIDI file of a folder back with
another program and checks that every note of the tab comes back in its measure with its pitch, string and
fret, against the tablature staff of the MusicXML of the same conversion (tied continuations left out).

  check_gp5.py musescore --fretwright PROG --midi DIR [--musescore mscore3] [-j N]
  check_gp5.py alphatab  --fretwright PROG --midi DIR --alphatab NODE_MODULES/@coderline/alphatab [-j N]
  check_gp5.py webmscore --fretwright PROG --midi DIR --webmscore NODE_MODULES/webmscore [-j N]

musescore: MuseScore 3 converts each file to .mscx; webmscore: MuseScore's library in Node does the same
(both leave out files above --max-mb, 8, which take them minutes; webmscore, slower, reads a fixed
sample by default: every file up to 5 kB and every tenth larger one; --all or FRETWRIGHT_FULL_CHECKS=1
in the environment has it read every one);
alphatab: alphaTab reads each file in Node. A file a reader cannot take for a documented limit of its own
is named with the reason and not counted as a failure. Files that do not convert are counted, not checked.
Exits 77 (skipped) when the folder or the reader is missing.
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

HERE = os.path.dirname(os.path.abspath(__file__))
# alphaTab refuses scores past these counts (its importer's safety thresholds).
ALPHATAB_MAX_BARS = 1000
# The longest time signature the format holds: 255 over 1.
MAX_MEASURE_WHOLES = 255
STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def expected_notes(musicxml):
    """(measure count, notes, crowded, shared) of the tablature staves: `notes` maps (part, measure) to
    a Counter of (pitch, string, fret), `crowded` the same for the notes whose string a note of the
    other voice holds at the same moment. A beat of the format holds one note a string: a note that
    shares its string with an earlier note of its chord is counted in `shared` instead."""
    notes = collections.defaultdict(collections.Counter)
    crowded = collections.defaultdict(collections.Counter)
    root = ET.parse(musicxml).getroot()
    measures = shared = overlong = 0
    for p, part in enumerate(root.findall("part")):
        divisions = int(part.findtext("measure/attributes/divisions", "1"))
        part_measures = part.findall("measure")
        measures = max(measures, len(part_measures))
        for m, measure in enumerate(part_measures):
            strings = set()
            at = last = 0
            sounding = []  # (start, end, voice, string, note or None for a continuation)
            for element in measure:
                if element.tag in ("backup", "forward"):
                    at += (-1 if element.tag == "backup" else 1) * int(element.findtext("duration"))
                    continue
                if element.tag != "note":
                    continue
                note = element
                if note.find("chord") is not None:
                    at -= last
                last = int(note.findtext("duration", "0"))
                start, at = at, at + last
                pitch = note.find("pitch")
                if pitch is None or note.findtext("staff") != "2":
                    continue
                technical = note.find("notations/technical")
                string = int(technical.findtext("string"))
                if note.find("chord") is None:
                    strings = set()
                if string in strings:
                    shared += 1
                    continue
                strings.add(string)
                value = (STEPS[pitch.findtext("step")] + int(pitch.findtext("alter", "0")) +
                         12 * (int(pitch.findtext("octave")) + 1))
                written = (value, string, int(technical.findtext("fret")))
                continued = any(t.get("type") == "stop" for t in note.findall("tie"))
                sounding.append((start, at, note.findtext("voice"), string, None if continued else written))
                if not continued:
                    notes[(p, m)][written] += 1
            if at > MAX_MEASURE_WHOLES * 4 * divisions or any(end > MAX_MEASURE_WHOLES * 4 * divisions for _, end, _, _, _ in sounding):
                overlong += sum(notes.pop((p, m), collections.Counter()).values())
                continue
            for start, end, voice, string, written in sounding:
                if written is not None and any(o_voice != voice and o_string == string and o_start < end and start < o_end
                                               for o_start, o_end, o_voice, o_string, _ in sounding):
                    crowded[(p, m)][written] += 1
    return measures, notes, crowded, shared, overlong


def mscx_notes(path):
    """The same of a MuseScore file: the staves of the score itself, strings counted from 1."""
    notes = collections.defaultdict(collections.Counter)
    score = ET.parse(path).getroot().find("Score")
    counts = []
    for p, staff in enumerate(score.findall("Staff")):
        measures = staff.findall("Measure")
        counts.append(len(measures))
        for m, measure in enumerate(measures):
            for note in measure.iter("Note"):
                if any(s.get("type") == "Tie" and s.find("prev") is not None for s in note.findall("Spanner")):
                    continue
                if note.find("endSpanner") is not None:
                    continue
                notes[(p, m)][(int(note.findtext("pitch")), int(note.findtext("string", "-2")) + 1,
                               int(note.findtext("fret", "-1")))] += 1
    return counts, notes


def compare(expected, read, crowded):
    """(missing, refretted, first): the notes of `expected` not in `read`; of those, the ones read with
    their pitch on another string that share their string with the other voice (`crowded`), which
    MuseScore frets again itself (it does the same to a file of its own); and the first missing."""
    missing = refretted = 0
    first = None
    for key, ours in expected.items():
        theirs = read.get(key, collections.Counter())
        lost = ours - theirs
        if not lost:
            continue
        moved = collections.Counter(pitch for pitch, _, _ in (theirs - ours).elements())
        explained = collections.Counter()
        for written, count in lost.items():
            for _ in range(min(count, crowded.get(key, collections.Counter())[written])):
                if moved[written[0]] > 0:
                    moved[written[0]] -= 1
                    explained[written] += 1
        refretted += sum(explained.values())
        unexplained = lost - explained
        if unexplained:
            missing += sum(unexplained.values())
            first = first or (key, list(unexplained.items())[:3], list((theirs - ours).items())[:3])
    return missing, refretted, first


SAMPLE_SMALL_BYTES = 5000
SAMPLE_EVERY = 10


def gp5_size(item):
    return os.path.getsize(item[1] + ".gp5")


def batch_weight(item):
    """A file's size and what a reader spends on any file."""
    return gp5_size(item) + 20000


def read_with_musescore(musescore, batch):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")

    def run(items):
        handle, job = tempfile.mkstemp(suffix=".json")
        with os.fdopen(handle, "w") as out:
            json.dump([{"in": base + ".gp5", "out": base + ".back.mscx"} for _, base in items], out)
        try:
            subprocess.run([musescore, "-j", job], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           env=env, timeout=1800)
        except subprocess.TimeoutExpired:
            pass
        finally:
            os.unlink(job)

    # One run a batch, as MuseScore is slow to start; a file one run left without output gets its own.
    run(batch)
    for item in batch:
        if not os.path.exists(item[1] + ".back.mscx"):
            run([item])
    return batch


def read_with_webmscore(module, batch):
    script = os.path.join(HERE, "gp5_webmscore.mjs")
    args = ["node", "--no-experimental-fetch", "--max-old-space-size=8192", script, module]
    for _, base in batch:
        args += [base + ".gp5", base + ".back.mscx"]
    try:
        subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=1800)
    except subprocess.TimeoutExpired:
        pass
    # A file after which the library stopped gets a run of its own.
    for _, base in batch:
        if not os.path.exists(base + ".back.mscx"):
            try:
                subprocess.run(args[:5] + [base + ".gp5", base + ".back.mscx"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=600)
            except subprocess.TimeoutExpired:
                pass
    return batch


def read_with_alphatab(module, batch):
    script = os.path.join(HERE, "gp5_notes.mjs")
    try:
        result = subprocess.run(["node", "--max-old-space-size=8192", script, "file://" + module] +
                                [base + ".gp5" for _, base in batch],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=1800)
        stdout = result.stdout
    except subprocess.TimeoutExpired as expired:
        stdout = expired.stdout.decode() if isinstance(expired.stdout, bytes) else (expired.stdout or "")
    lines = dict(line.split("\t", 1) for line in stdout.splitlines() if "\t" in line)
    for _, base in batch:
        line = lines.get(base + ".gp5")
        with open(base + ".alphatab", "w") as out:
            out.write(line if line is not None else "ERROR alphaTab stopped")
    return batch


def alphatab_notes(path):
    with open(path) as f:
        line = f.read()
    if line.startswith("ERROR"):
        return line, None
    notes = collections.defaultdict(collections.Counter)
    for row in filter(None, line.split(",")):
        part, measure, pitch, string, fret = map(int, row.split())
        notes[(part, measure)][(pitch, string, fret)] += 1
    return None, notes


def alphatab_limit(error, measures):
    """Why alphaTab cannot read the file, when it is one of its own limits."""
    if measures > ALPHATAB_MAX_BARS and "bar count" in error:
        return "%d measures; alphaTab reads at most %d" % (measures, ALPHATAB_MAX_BARS)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("reader", choices=["musescore", "alphatab", "webmscore"])
    parser.add_argument("--fretwright", required=True)
    parser.add_argument("--midi", required=True)
    parser.add_argument("--musescore", default="mscore3")
    parser.add_argument("--alphatab", help="the @coderline/alphatab package folder")
    parser.add_argument("--webmscore", help="the webmscore package folder")
    parser.add_argument("--max-mb", type=float, default=8, help="MuseScore reads files up to this size")
    parser.add_argument("--all", action="store_true", help="webmscore reads every file, not a sample")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--keep", help="write the files into this folder and keep them")
    args = parser.parse_args()

    if not os.path.isdir(args.midi):
        print("skipped: no folder %s" % args.midi)
        return SKIP
    if args.reader == "musescore":
        if shutil.which(args.musescore) is None:
            print("skipped: %s not found" % args.musescore)
            return SKIP
        read = lambda batch: read_with_musescore(args.musescore, batch)
    else:
        package = args.alphatab if args.reader == "alphatab" else args.webmscore
        module = os.path.abspath(os.path.join(package or "", "dist/alphaTab.mjs" if args.reader == "alphatab" else "webmscore.nodejs.cjs"))
        if not package or shutil.which("node") is None or not os.path.exists(module):
            print("skipped: needs node and %s" % module)
            return SKIP
        reader = read_with_alphatab if args.reader == "alphatab" else read_with_webmscore
        read = lambda batch: reader(module, batch)

    work = args.keep or tempfile.mkdtemp(prefix="fretwright-gp5-")
    os.makedirs(work, exist_ok=True)
    try:
        files = midi_files(args.midi)
        converted = convert_all(args.fretwright, files, work, args.jobs, [".gp5", ".musicxml"], ["-q"])
        print("%d of %d MIDI files converted" % (len(converted), len(files)))
        # MuseScore takes minutes for a file of tens of MB (a measure of thousands of rests).
        too_large = [c for c in converted if args.reader != "alphatab" and os.path.getsize(c[1] + ".gp5") > args.max_mb * 1e6]
        for midi, base in too_large:
            print("left out (%.1f MB): %s" % (os.path.getsize(base + ".gp5") / 1e6, midi))
        converted = [c for c in converted if c not in too_large]
        if args.reader == "webmscore" and not (args.all or os.environ.get("FRETWRIGHT_FULL_CHECKS") == "1"):
            count = len(converted)
            converted = sample(converted, gp5_size, SAMPLE_SMALL_BYTES, SAMPLE_EVERY)
            print("a sample of %d of the %d files (--all or FRETWRIGHT_FULL_CHECKS=1 for every one)" % (len(converted), count))
        failures, limited, shared_strings, overlong_notes, refretted_notes = [], [], [], [], []
        notes = missing_notes = 0
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for batch in pool.map(read, balanced(converted, args.jobs, batch_weight)):
                for midi, base in batch:
                    measures, expected, crowded, shared, overlong = expected_notes(base + ".musicxml")
                    if shared:
                        shared_strings.append((midi, shared))
                    if overlong:
                        overlong_notes.append((midi, overlong))
                    notes += sum(sum(c.values()) for c in expected.values())
                    if args.reader == "alphatab":
                        error, got = alphatab_notes(base + ".alphatab")
                        if error is not None:
                            reason = alphatab_limit(error, measures)
                            (limited if reason else failures).append((midi, reason or error))
                            continue
                    else:
                        back = base + ".back.mscx"
                        if not os.path.exists(back):
                            failures.append((midi, "not read"))
                            continue
                        counts, got = mscx_notes(back)
                        if any(count != measures for count in counts):
                            failures.append((midi, "%s measures, not %d" % (sorted(set(counts)), measures)))
                            continue
                    missing, refretted, first = compare(expected, got, crowded if args.reader != "alphatab" else {})
                    if refretted:
                        refretted_notes.append((midi, refretted))
                    if missing:
                        missing_notes += missing
                        failures.append((midi, "%d notes not back in their measure with their pitch, string and "
                                               "fret; first at (part, measure) %s: ours %s, read %s"
                                         % (missing, first[0], first[1], first[2])))
        for midi, reason in limited:
            print("left out, a limit of the reader: %s (%s)" % (midi, reason))
        for midi, count in shared_strings:
            print("not in the format: %s: %d notes on the string of another note of their chord" % (midi, count))
        for midi, count in overlong_notes:
            print("not in the format: %s: %d notes in a measure longer than %d whole notes" % (midi, count, MAX_MEASURE_WHOLES))
        for midi, count in refretted_notes:
            print("fretted again by the reader: %s: %d notes on a string the other voice holds at the same moment"
                  % (midi, count))
        for midi, reason in failures:
            print("FAILED: %s: %s" % (midi, reason))
        print("%s: %d files read back with every note, %d not, %d left out for the reader's limits; %d notes, "
              "%d missing" % (args.reader, len(converted) - len(failures) - len(limited), len(failures), len(limited),
                              notes, missing_notes))
        return 0 if not failures else 1
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
