# Sourced by the comparison scripts after they set `root` and `options`: `program` is the fretwright
# they run (FRETWRIGHT, or the build tree's), which must be built; empty options become --fit none.
program=${FRETWRIGHT:-$root/build/fretwright/fretwright}
if [ ! -x "$program" ]; then
  echo "$program: not built (cmake --build build --target fretwright)" >&2
  exit 1
fi
if [ ${#options[@]} -eq 0 ]; then options=(--fit none); fi
