// Reads Guitar Pro files with MuseScore's library (npm webmscore) and writes each back as .mscx.
//   node --no-experimental-fetch gp5_webmscore.mjs WEBMSCORE_NODEJS_CJS IN.gp5 OUT.mscx [IN OUT]...
// (Node 20 loads the library's WebAssembly from disk only without its fetch.)
import { createRequire } from 'module';
import fs from 'fs';
const WebMscore = createRequire(import.meta.url)(process.argv[2]);
await WebMscore.ready;
const files = process.argv.slice(3);
for (let i = 0; i + 1 < files.length; i += 2) {
  try {
    const score = await WebMscore.load('gp5', new Uint8Array(fs.readFileSync(files[i])), [], false);
    fs.writeFileSync(files[i + 1], await score.saveMsc('mscx'));
    score.destroy(true);
  } catch (e) {
    console.error(`${files[i]}: ${String(e.message ?? e).split('\n')[0]}`);
  }
}
