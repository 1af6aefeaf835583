"""What the read-back checks share: the MIDI files of a folder, converted by `fretwright` on a pool of
workers into a scratch folder, and batches of about the same size for the readers that take them."""
import concurrent.futures
import os
import subprocess

SKIP = 77
MIDI_SUFFIXES = (".mid", ".midi", ".kar")
CONVERT_TIMEOUT = 300


def midi_files(folder):
    """Every MIDI file under `folder`, sorted by path."""
    return sorted(os.path.join(root, name) for root, _, names in os.walk(folder)
                  for name in names if name.lower().endswith(MIDI_SUFFIXES))


def convert_all(fretwright, files, work, jobs, suffixes, options=(), on_stderr=None):
    """(midi, base) for every file converted to base + each of `suffixes` (base: work/NNNNN, by the
    file's index); `options` go to every conversion, and `on_stderr(base, suffix, text)` sees what a
    conversion that succeeded printed. Files that do not convert are left out."""
    def convert(item):
        index, midi = item
        base = os.path.join(work, "%05d" % index)
        for suffix in suffixes:
            try:
                result = subprocess.run([fretwright, "convert", midi, "-o", base + suffix] + list(options),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        timeout=CONVERT_TIMEOUT)
            except subprocess.TimeoutExpired:
                print("convert took over %d s: %s" % (CONVERT_TIMEOUT, midi))
                return None
            if result.returncode != 0 or not os.path.exists(base + suffix):
                return None
            if on_stderr is not None:
                on_stderr(base, suffix, result.stderr)
        return midi, base

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return [c for c in pool.map(convert, enumerate(files)) if c is not None]


def balanced(items, count, size_of):
    """`count` batches of about the same total `size_of(item)`, the largest items first."""
    batches = [[] for _ in range(count)]
    sizes = [0] * count
    for item in sorted(items, key=lambda i: -size_of(i)):
        smallest = sizes.index(min(sizes))
        batches[smallest].append(item)
        sizes[smallest] += size_of(item)
    return [b for b in batches if b]


def sample(items, size_of, small_bytes, every):
    """Every item up to `small_bytes` and every `every`-th larger one, the same on every run."""
    small = [i for i in items if size_of(i) <= small_bytes]
    larger = [i for i in items if size_of(i) > small_bytes]
    return small + larger[::every]
