#!/usr/bin/env bash
# How close each fingering strategy comes to tablature people wrote: every part of a folder of
# human tabs (parts/*.mid beside parts/*.truth.json, SOURCES.tsv; see its README) converted with
# its own tuning and capo, its notes matched to the tab's on (onset, pitch), the share on the
# guitarist's string printed per part, per style and overall, with the kinds of disagreement.
#   compare_human.sh [--guard FILE] [FOLDER] [fretwright options]
# FOLDER defaults to ../shared/tabs beside the project; the options default to --fit none.
# With --guard, FILE holds lines "STRATEGY GROUP PERCENT"; the script fails when a figure falls
# below its line (and exits 77 when FOLDER is absent). FRETWRIGHT names the program (default:
# build/fretwright/fretwright).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
guard=""
if [ "${1:-}" = "--guard" ]; then
  guard=$2
  shift 2
fi
folder=${1:-$root/../shared/tabs}
[ $# -gt 0 ] && shift
options=("$@")
# shellcheck source=scripts/fretwright_program.sh
source "$root/scripts/fretwright_program.sh"
if [ ! -f "$folder/SOURCES.tsv" ]; then
  echo "$folder: no human tabs (SOURCES.tsv) there" >&2
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

python3 - "$program" "$folder" "$scratch" "$guard" "${options[@]}" <<'EOF'
import collections, concurrent.futures, json, os, subprocess, sys

program, folder, scratch, guard = sys.argv[1:5]
options = sys.argv[5:]
strategies = ["optimal", "nearest", "lowest"]

sources = []
with open(os.path.join(folder, "SOURCES.tsv"), encoding="utf-8", errors="replace") as f:
    header = f.readline().rstrip("\n").split("\t")
    for line in f:
        row = dict(zip(header, line.rstrip("\n").split("\t")))
        if row.get("file"):
            sources.append(row)

def names(pitches):
    letters = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
    return " ".join(letters[p % 12] + str(p // 12 - 1) for p in pitches)

def keyed(notes):
    count = collections.Counter((n["onset"], n["pitch"]) for n in notes)
    return {(n["onset"], n["pitch"]): n for n in notes if count[(n["onset"], n["pitch"])] == 1}, count

def run(job):
    row, strategy = job
    part = os.path.join(folder, "parts", row["file"])
    with open(part + ".truth.json", encoding="utf-8") as f:
        truth = json.load(f)
    out = os.path.join(scratch, row["file"] + "." + strategy + ".json")
    command = [program, "convert", "-q", "--fingering", strategy, "--tuning", names(truth["tuning"]),
               "--capo", str(truth.get("capo", 0))] + options + ["--format", "json", "-o", out, "--", part + ".mid"]
    subprocess.run(command, check=True)
    with open(out, encoding="utf-8") as f:
        ours = [n for p in json.load(f)["parts"] for n in p["notes"]]
    os.remove(out)
    human, human_count = keyed(truth["notes"])
    mine, mine_count = keyed(ours)
    tally = collections.Counter()
    for key, h in human.items():
        if key not in mine_count:
            tally["unmatched"] += 1
            continue
        m = mine.get(key)
        if m is None:
            continue
        tally["compared"] += 1
        if m["string"] == h["string"]:
            tally["same"] += 1
            continue
        tally["lower" if m["fret"] < h["fret"] else "higher"] += 1
        if m["fret"] == 0 and h["fret"] > 0:
            tally["open"] += 1
        elif m["fret"] > 0 and h["fret"] == 0:
            tally["fretted"] += 1
    for key in human_count:
        if human_count[key] > 1 and key not in mine_count:
            tally["unmatched"] += human_count[key]
    return row, strategy, tally

jobs = [(row, s) for row in sources for s in strategies]
results = collections.defaultdict(dict)
with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
    for row, strategy, tally in pool.map(run, jobs):
        results[row["file"]][strategy] = tally

def share(t):
    return 100.0 * t["same"] / t["compared"] if t["compared"] else 0.0

print("%-42s %-9s %6s %6s  %s" % ("part", "style", "notes", "fret", "  ".join("%8s" % s for s in strategies)))
for row in sources:
    r = results[row["file"]]
    print("%-42s %-9s %6d %6s  %s" % (row["file"], row["style"], r["optimal"]["compared"], row["human_mean_fret"],
                                      "  ".join("%7.1f%%" % share(r[s]) for s in strategies)))

groups = [("overall", lambda row: True),
          ("fret5", lambda row: float(row["human_mean_fret"] or 0) >= 5),
          ("classical", lambda row: row["style"] == "classical"),
          ("rhythm", lambda row: row["style"] == "rhythm"),
          ("lead", lambda row: row["style"] == "lead"),
          ("riff", lambda row: row["style"] == "riff")]
labels = {"overall": "all parts", "fret5": "human mean fret >= 5", "classical": "classical",
          "rhythm": "rhythm", "lead": "leads", "riff": "riffs"}
targets = {"overall": 90.0, "fret5": 75.0, "classical": 90.0}
figures = {}
print()
print("| notes on the guitarist's string | parts | notes | %s | target |" % " | ".join(strategies))
print("|---|---|---|%s---|" % ("---|" * len(strategies)))
for group, member in groups:
    rows = [row for row in sources if member(row)]
    totals = {s: sum((results[row["file"]][s] for row in rows), collections.Counter()) for s in strategies}
    for s in strategies:
        figures[(s, group)] = share(totals[s])
    target = targets.get(group)
    mark = "" if target is None else ">= %.0f %% %s" % (target, "met" if figures[("optimal", group)] >= target else "MISSED")
    print("| %s | %d | %d | %s | %s |" % (labels[group], len(rows), totals["optimal"]["compared"],
                                       " | ".join("%.1f %%" % figures[(s, group)] for s in strategies), mark))

print()
print("disagreements (share of the notes compared): lower / higher position than the guitarist's, "
      "open where fretted / fretted where open; notes unmatched")
for s in strategies:
    t = sum((results[row["file"]][s] for row in sources), collections.Counter())
    c = t["compared"] or 1
    print("  %-8s lower %5.1f %%  higher %5.1f %%  open %5.1f %%  fretted %5.1f %%  unmatched %d"
          % (s, 100.0 * t["lower"] / c, 100.0 * t["higher"] / c, 100.0 * t["open"] / c, 100.0 * t["fretted"] / c,
             t["unmatched"]))

failed = False
if guard:
    with open(guard, encoding="utf-8") as f:
        for line in f:
            words = line.split("#")[0].split()
            if len(words) != 3:
                continue
            strategy, group, floor = words[0], words[1], float(words[2])
            reached = figures.get((strategy, group))
            if reached is None or reached + 1e-9 < floor:
                print("FALLEN: %s %s %.2f %% (guarded at %.2f %%)" % (strategy, group, reached or 0, floor))
                failed = True
    unmatched = sum(results[row["file"]]["optimal"]["unmatched"] for row in sources)
    if unmatched:
        print("FALLEN: %d notes unmatched" % unmatched)
        failed = True
sys.exit(1 if failed else 0)
EOF
