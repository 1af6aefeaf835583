// Reads Guitar Pro files with alphaTab and prints, for each, one line a note that is not a tie's
// continuation: "part measure pitch string fret" (from 0, string 1 the highest), or "ERROR message".
//   node gp5_notes.mjs ALPHATAB_MODULE FILE.gp5...
const alphaTab = await import(process.argv[2]);
const fs = await import('fs');
for (const path of process.argv.slice(3)) {
  let score;
  try {
    score = alphaTab.importer.ScoreLoader.loadScoreFromBytes(new Uint8Array(fs.readFileSync(path)), new alphaTab.Settings());
  } catch (e) {
    console.log(`${path}\tERROR ${String(e.message ?? e).split('\n')[0]}`);
    continue;
  }
  const rows = [];
  score.tracks.forEach((track, part) => {
    for (const staff of track.staves) {
      staff.bars.forEach((bar, measure) => {
        for (const voice of bar.voices) {
          for (const beat of voice.beats) {
            for (const note of beat.notes) {
              if (!note.isTieDestination) {
                rows.push(`${part} ${measure} ${note.realValue} ${staff.tuning.length - note.string + 1} ${note.fret}`);
              }
            }
          }
        }
      });
    }
  });
  console.log(`${path}\t${rows.join(',')}`);
}
