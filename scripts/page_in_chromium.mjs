// Opens fretwright's web pages in headless Chromium for the scripts: a screenshot of the README's
// example, or how long a long score takes to open.
//   node page_in_chromium.mjs screenshot PAGE.html OUT.png
//   node page_in_chromium.mjs open-time PAGE.html RUNS
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const puppeteer = createRequire(path.join(root, 'web', 'package.json'))('puppeteer-core');
const [mode, page_file, extra] = process.argv.slice(2);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fretwright-chromium-'));
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', headless: true, args });
const url = `file://${path.resolve(page_file)}`;
const drawn = () => document.getElementById('score').hasAttribute('data-rendered-bars');
const ready = () => !document.getElementById('play').disabled;

try {
  if (mode === 'screenshot') {
    const page = await browser.newPage();
    await page.setViewport({ width: 960, height: 640 });
    await page.goto(url);
    await page.waitForFunction(drawn, { timeout: 60000 });
    await page.waitForFunction(ready, { timeout: 60000 });
    // A moment of playing, so that the cursor stands in the first bar.
    await page.click('#play');
    await new Promise((resolve) => setTimeout(resolve, 1300));
    await page.click('#play');
    await page.evaluate(() => window.scrollTo(0, 0));
    await new Promise((resolve) => setTimeout(resolve, 300));
    await page.screenshot({ path: extra });
  } else if (mode === 'open-time') {
    const runs = Number(extra ?? 3);
    const times = [];
    for (let run = 0; run < runs; ++run) {
      const page = await browser.newPage();
      const start = performance.now();
      await page.goto(url);
      await page.waitForFunction(drawn, { timeout: 120000, polling: 20 });
      const drawnAt = performance.now() - start;
      await page.waitForFunction(ready, { timeout: 120000, polling: 20 });
      const readyAt = performance.now() - start;
      const bars = await page.evaluate(() => window.fretwrightPage.api.score.masterBars.length);
      times.push([drawnAt, readyAt]);
      console.log(`run ${run + 1}: ${bars} bars drawn in ${(drawnAt / 1000).toFixed(2)} s, ` +
                  `ready to play in ${(readyAt / 1000).toFixed(2)} s`);
      await page.close();
    }
    const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
    console.log(`median: drawn in ${(median(times.map((t) => t[0])) / 1000).toFixed(2)} s, ` +
                `ready to play in ${(median(times.map((t) => t[1])) / 1000).toFixed(2)} s`);
  } else {
    throw new Error(`unknown mode ${mode}`);
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
