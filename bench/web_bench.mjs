// Speed of the web edition in each browser engine on this machine (Chromium, Firefox ESR,
// WebKit), from file://:
//   - page open to ready-to-type, against a blank page opened the same way in the same run
//     (medians of TOVALIX_BENCH_RUNS opens, default 10, alternating), as the driver sees it
//     from the start of navigation;
//   - one Calculate through the page's entry point, and a whole button press;
//   - a 100,000-row CSV through the CSV section, from choosing the file to the download.
// Usage: node bench/web_bench.mjs [--open-only] [--runs N] [--compare OTHER.html] [chromium|firefox|webkit ...]
//   (after scripts/build-web.sh). --open-only times the opening alone; --compare also opens another
//   build of the page in the same alternation (blank, page, other), so two builds meet the same
//   machine load.
// One Calculate is the median of 7 runs of 20,000 calls; the CSV is timed once per engine.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { pageUrl } from '../tests/web/browser.mjs';
import { engineNames, missing, startEngine } from '../tests/web/engines.mjs';
import { example } from '../tests/data/examples.mjs';

// The worked example (male), whose texts a timed Calculate must give.
const worked = example('worked-male');

const argv = process.argv.slice(2);
const option = (name) => { const i = argv.indexOf(name); return i < 0 ? undefined : argv.splice(i, 2)[1]; };
const openOnly = argv.includes('--open-only') && argv.splice(argv.indexOf('--open-only'), 1).length > 0;
const runs = Number(option('--runs') ?? process.env.TOVALIX_BENCH_RUNS ?? 10);
const comparePath = option('--compare');
const compareUrl = comparePath ? pathToFileURL(comparePath).href : undefined;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const dir = mkdtempSync(join(tmpdir(), 'tovalix-bench-'));
const blankPath = join(dir, 'blank.html');
writeFileSync(blankPath, '<!doctype html><html lang="ja"><head><meta charset="utf-8"><title>blank</title></head><body><input autofocus></body></html>\n');
const blankUrl = pathToFileURL(blankPath).href;

const rows = ['id,age,sex,height,weight,cr,cysc'];
for (let i = 0; i < 100000; ++i)
  rows.push(`${i},${20 + (i % 70)},${1 + (i % 2)},${150 + (i % 40)},${45 + (i % 50)}.5,0.${5 + (i % 9)}${i % 10},0.${6 + (i % 4)}`);
const csv = join(dir, 'rows100k.csv');
writeFileSync(csv, rows.join('\n') + '\n');

// The page's own marks of its phases, in ms from the start of navigation: the engine's bytes are
// inflated (by the head's script), the engine's script starts, the engine is compiled and
// instantiated, its static data set up, the page is ready (web/early.js, web/pre.js, web/page.js).
const phaseNames = ['tovalix-inflated', 'tovalix-script', 'tovalix-compiled', 'tovalix-initialized',
  'tovalix-ready'];
const readPhases = () => Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]));

// Navigation in the engine's own way, timed from the test's side: until the page is ready to
// type (the engine ready, the focus in the age box) or, for the blank page, until it has loaded.
// `phases`, when given, collects the page's marks.
async function timeOpen(engine, url, ready, phases) {
  if (engine.name === 'webkit') {
    const t0 = performance.now();
    await engine.driver.get(url);
    if (ready) await engine.driver.executeAsyncScript(`const done = arguments[0];
      const check = () => document.documentElement.dataset.ready === 'true' ? done() : setTimeout(check, 1);
      check();`);
    const ms = performance.now() - t0;
    if (phases) phases.push(await engine.driver.executeScript(`return (${readPhases})()`));
    return ms;
  }
  const page = await engine.browser.newPage();
  const t0 = performance.now();
  await page.goto(url);
  if (ready) await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { polling: 'mutation' });
  const ms = performance.now() - t0;
  if (phases) phases.push(await page.evaluate(readPhases));
  await page.close();
  return ms;
}

async function bench(name) {
  const engine = await startEngine(name);
  try {
    await timeOpen(engine, blankUrl, false);  // warm the engine's start-up paths
    await timeOpen(engine, pageUrl, true);
    if (compareUrl) await timeOpen(engine, compareUrl, true);
    const page = [], blank = [], phases = [], other = [], otherPhases = [];
    for (let i = 0; i < runs; ++i) {
      blank.push(await timeOpen(engine, blankUrl, false));
      page.push(await timeOpen(engine, pageUrl, true, phases));
      if (compareUrl) other.push(await timeOpen(engine, compareUrl, true, otherPhases));
    }
    const report = (label, times, marks) => {
      console.log(`${name}: ${label}open to ready-to-type: median ${median(times).toFixed(0)} ms (min ${Math.min(...times).toFixed(0)}); ` +
        `blank page: median ${median(blank).toFixed(0)} ms; difference ${(median(times) - median(blank)).toFixed(0)} ms`);
      console.log(`${name}: ${label}in the page, from navigation (medians): ` +
        phaseNames.map((p) => `${p.slice(8)} ${median(marks.map((m) => m[p] ?? NaN)).toFixed(0)} ms`).join(', '));
    };
    report('', page, phases);
    if (compareUrl) report(`${comparePath}: `, other, otherPhases);
    if (openOnly) return;

    const tab = await engine.open();
    const calc = await tab.eval((texts) => {
      const first = tovalix.calculateTexts(texts, 1).results.join(' ');
      for (let i = 0; i < 2000; ++i) tovalix.calculateTexts(texts, 1);
      const runs = [];
      for (let r = 0; r < 7; ++r) {
        const n = 20000, t0 = performance.now();
        for (let i = 0; i < n; ++i) tovalix.calculateTexts(texts, i & 1 ? 1 : 2);
        runs.push((performance.now() - t0) * 1000 / n);
      }
      // The whole button press from the keyboard: engine, eleven boxes written, focus back.
      const button = document.getElementById('Button_Hantei');
      const t0 = performance.now();
      for (let i = 0; i < 2000; ++i) button.click();
      runs.sort((a, b) => a - b);
      return { median: runs[3], click: (performance.now() - t0) * 1000 / 2000, first };
    }, worked.inputs);
    if (calc.first !== worked.results.join(' ')) throw new Error(`wrong texts: ${calc.first}`);
    console.log(`${name}: one Calculate in the page: median ${calc.median.toFixed(2)} µs; whole button press ${calc.click.toFixed(1)} µs`);

    // 100,000 rows: from the file chosen to the download handed to the browser, timed in the
    // page; the download is caught there, so no engine's prompt stands in the way.
    await tab.eval(() => {
      window.benchDone = new Promise((resolve) => {
        let chosen = 0;
        document.getElementById('BatchFile').addEventListener('change', () => { chosen = performance.now(); }, true);
        HTMLAnchorElement.prototype.click = function () { resolve({ ms: performance.now() - chosen, name: this.download }); };
      });
    });
    await tab.upload('#BatchFile', csv);
    const done = await tab.eval(() => window.benchDone);
    await new Promise((r) => setTimeout(r, 200));
    const status = await tab.eval(() => document.getElementById('BatchStatus').textContent);
    if (!status.includes('100000 行')) throw new Error(`unexpected status: ${status}`);
    console.log(`${name}: 100,000-row CSV: ${(done.ms / 1000).toFixed(2)} s from choosing the file to the download (${status})`);
    await tab.close();
  } finally {
    await engine.close();
  }
}

for (const name of argv.length ? argv : engineNames) {
  if (missing(name).length) { console.log(`${name}: not installed (${missing(name).join(', ')})`); continue; }
  await bench(name);
}
