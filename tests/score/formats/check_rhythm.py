#!/usr/bin/env python3
"""Checks the rhythm of the MusicXML and alphaTex that `fretwright convert` writes for every MIDI
file of a folder, as a reader sees it.

  check_rhythm.py --fretwright PROG --midi DIR [--alphatab PACKAGE] [-j N] [--ties-under DIR]

MusicXML: every note's <duration> is what its <type>, dots and <time-modification> say at the
measure's <divisions>; every voice of every measure adds up to the same length, the time signature's
(a measure cut short by a meter event holds a time signature of its own, print-object="no").
alphaTex (with --alphatab, the @coderline/alphatab package folder): alphaTab reads each document and
every voice of every bar it reads holds the bar's duration.
Also counts, for the documents of MIDI files under --ties-under, the ties that start and end in
one beat (a dotted quarter in 6/8, 9/8 and 12/8, the denominator's note otherwise), and prints the
number of notes in tuplets. Files that do not convert are counted, not checked; so are documents
at the writer's limit of 10,000 measures (a broken file's notes days into the file), whose last
measure holds the rest of the file.
Exits 77 (skipped) when the folder or a tool is missing.
"""
import argparse
import concurrent.futures
import fractions
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True  # the source tree stays as it is
from conversions import SKIP, convert_all, midi_files

MEASURE_LIMIT = 10000
TYPES = {"breve": fractions.Fraction(2), "whole": 1, "half": fractions.Fraction(1, 2)}
for exponent, name in enumerate(["quarter", "eighth", "16th", "32nd", "64th", "128th", "256th", "512th", "1024th"], 2):
    TYPES[name] = fractions.Fraction(1, 2 ** exponent)

ALPHATAB_SCRIPT = r"""
const alphaTab = await import(process.argv[2]);
const fs = await import('fs');
for (const path of process.argv.slice(3)) {
  const importer = new alphaTab.importer.AlphaTexImporter();
  importer.initFromString(fs.readFileSync(path, 'utf8'), new alphaTab.Settings());
  let score;
  try { score = importer.readScore(); } catch (e) { console.log(`${path}\tERROR ${String(e.message ?? e).split('\n')[0]}`); continue; }
  let bad = 0, bars = 0; const examples = [];
  for (const track of score.tracks) for (const staff of track.staves) staff.bars.forEach((bar, b) => {
    const expected = score.masterBars[b].calculateDuration();
    ++bars;
    for (const voice of bar.voices) {
      if (voice.isEmpty) continue;
      let total = 0;
      for (const beat of voice.beats) total += beat.playbackDuration;
      if (total !== expected) { ++bad; if (examples.length < 3) examples.push(`bar ${b + 1}: ${total} of ${expected}`); }
    }
  });
  console.log(`${path}\t${bars} ${bad} ${examples.join('; ')}`);
}
"""


def beat_of(beats, beat_type):
    """The beat as musicians count it, in quarters."""
    if beat_type >= 8 and beats % 3 == 0:
        return fractions.Fraction(3 * 4, beat_type)
    return fractions.Fraction(4, beat_type)


def check_musicxml(path):
    """Returns (notes, wrong notes, measures, unfilled measures, ties inside a beat, tuplet notes, examples)."""
    root = ET.parse(path).getroot()
    notes = wrong = measures = unfilled = inner_ties = tuplet_notes = 0
    examples = []
    if any(len(part.findall("measure")) >= MEASURE_LIMIT for part in root.iter("part")):
        return None
    for part in root.iter("part"):
        divisions, beats, beat_type = 1, 4, 4
        part_measures = part.findall("measure")
        for index, measure in enumerate(part_measures):
            measures += 1
            time = measure.find("attributes/time")
            if measure.find("attributes/divisions") is not None:
                divisions = int(measure.find("attributes/divisions").text)
            if time is not None:
                beats, beat_type = int(time.find("beats").text), int(time.find("beat-type").text)
            nominal = fractions.Fraction(beats * 4, beat_type) * divisions
            beat = beat_of(beats, beat_type) * divisions
            position = 0
            filled = {}
            tie_starts = {}
            for element in measure:
                if element.tag == "backup":
                    position -= int(element.find("duration").text)
                    continue
                if element.tag == "forward":
                    position += int(element.find("duration").text)
                    continue
                if element.tag != "note":
                    continue
                duration = int(element.find("duration").text)
                chord = element.find("chord") is not None
                if chord:
                    continue
                notes += 1
                voice = element.findtext("voice", "1")
                kind = element.findtext("type")
                if kind is not None:
                    value = TYPES[kind] * 4 * divisions
                    dot_value = value
                    for _ in element.findall("dot"):
                        dot_value /= 2
                        value += dot_value
                    modification = element.find("time-modification")
                    if modification is not None:
                        tuplet_notes += 1
                        value = value * int(modification.findtext("normal-notes")) / int(modification.findtext("actual-notes"))
                    if value != duration:
                        wrong += 1
                        if len(examples) < 3:
                            examples.append("measure %s: %s of duration %d" % (measure.get("number"), kind, duration))
                for tie in element.findall("tie"):
                    if tie.get("type") == "start" and element.findtext("staff", "1") == "1":
                        tie_starts[(voice, position + duration)] = position
                if element.find("rest") is None and element.findtext("staff", "1") == "1":
                    start = tie_starts.pop((voice, position), None)
                    if start is not None and start // beat == (position + duration - 1) // beat:
                        inner_ties += 1
                position += duration
                filled[voice] = filled.get(voice, 0) + duration
            lengths = set(filled.values())
            if len(lengths) > 1 or (lengths and next(iter(lengths)) != nominal):
                unfilled += 1
                if len(examples) < 3:
                    examples.append("measure %s: voices of %s, not %s" % (measure.get("number"), sorted(filled.values()), nominal))
    return notes, wrong, measures, unfilled, inner_ties, tuplet_notes, examples


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--fretwright", required=True)
    parser.add_argument("--midi", required=True)
    parser.add_argument("--alphatab", help="the @coderline/alphatab package folder")
    parser.add_argument("--ties-under", help="a folder of the MIDI files whose ties inside a beat are counted")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--tuplets", action="store_true", help="list the documents with notes in tuplets")
    parser.add_argument("extra", nargs="*", help="options for fretwright convert")
    args = parser.parse_args()
    if not os.path.isdir(args.midi):
        print("skipped: needs %s" % args.midi)
        return SKIP
    module = os.path.abspath(os.path.join(args.alphatab, "dist", "alphaTab.mjs")) if args.alphatab else None
    if module and (shutil.which("node") is None or not os.path.exists(module)):
        print("skipped: needs node and %s" % module)
        return SKIP
    files = midi_files(args.midi)
    work = tempfile.mkdtemp(prefix="fretwright-rhythm-")
    try:
        suffixes = [".musicxml", ".atex"] if module else [".musicxml"]
        converted = convert_all(args.fretwright, files, work, args.jobs, suffixes, args.extra)
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            checked = list(pool.map(lambda c: (c[0], check_musicxml(c[1] + ".musicxml")), converted))
        print("%d of %d MIDI files converted" % (len(converted), len(files)))
        failures = 0
        totals = [0] * 6
        ties = tied_files = 0
        at_limit = [midi for midi, result in checked if result is None]
        for midi in at_limit:
            print("%s: at the limit of %d measures, not checked" % (midi, MEASURE_LIMIT))
        checked = [(midi, result) for midi, result in checked if result is not None]
        for midi, (notes, wrong, measures, unfilled, inner_ties, tuplet_notes, examples) in checked:
            for i, value in enumerate((notes, wrong, measures, unfilled, inner_ties, tuplet_notes)):
                totals[i] += value
            if args.ties_under and os.path.abspath(midi).startswith(os.path.abspath(args.ties_under) + os.sep):
                ties += inner_ties
                tied_files += 1
            if args.tuplets and tuplet_notes:
                print("%s: %d of %d notes in tuplets" % (midi, tuplet_notes, notes))
            if wrong or unfilled:
                failures += 1
                print("%s: %d notes of the wrong duration, %d measures not filled (%s)"
                      % (midi, wrong, unfilled, "; ".join(examples)))
        print("MusicXML: %d notes, %d of the wrong duration; %d measures, %d not filled; %d notes in tuplets"
              % (totals[0], totals[1], totals[2], totals[3], totals[5]))
        if args.ties_under:
            print("ties inside one beat: %d in %d documents under %s" % (ties, tied_files, args.ties_under))
        if module:
            failures += check_alphatex(module, [c for c in converted if c[0] not in at_limit], work, args.jobs)
        return 0 if failures == 0 else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_alphatex(module, converted, work, jobs):
    script = os.path.join(work, "bars.mjs")
    with open(script, "w") as f:
        f.write(ALPHATAB_SCRIPT)

    def read_back(batch):
        result = subprocess.run(["node", "--max-old-space-size=8192", script, "file://" + module] +
                                [base + ".atex" for _, base in batch], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, timeout=3000)
        lines = dict(line.split("\t", 1) for line in result.stdout.splitlines() if "\t" in line)
        return [(midi, lines.get(base + ".atex")) for midi, base in batch]

    failures = bars = unfilled = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for done in pool.map(read_back, [converted[i::jobs] for i in range(jobs)]):
            for midi, line in done:
                if line is None or line.startswith("ERROR"):
                    failures += 1
                    print("alphaTab did not read %s: %s" % (midi, line))
                    continue
                count, bad, examples = (line.split(" ", 2) + [""])[:3]
                bars += int(count)
                unfilled += int(bad)
                if int(bad):
                    failures += 1
                    print("%s: %s bars of alphaTex not filled (%s)" % (midi, bad, examples))
    print("alphaTex: %d bars, %d voices not filled" % (bars, unfilled))
    return failures


if __name__ == "__main__":
    sys.exit(main())
