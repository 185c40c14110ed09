// Speed of the web edition in headless Chromium, from file://:
//   page load to ready-to-type (median of 10), one Calculate in the page, a 100,000-row CSV.
// Usage: node bench/web_bench.mjs   (after scripts/build-web.sh)
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, openPage, pageUrl } from '../tests/web/browser.mjs';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const browser = await launch();

// Load: navigation start to the engine ready and the focus in the age box.
const loads = [];
for (let i = 0; i < 10; ++i) {
  const page = await browser.newPage();
  await page.setOfflineMode(true);
  await page.goto(pageUrl);
  await page.waitForSelector('html[data-ready="true"]');
  loads.push(await page.evaluate(() => performance.now()));
  await page.close();
}
console.log(`load to ready-to-type: median ${median(loads).toFixed(1)} ms (min ${Math.min(...loads).toFixed(1)}, max ${Math.max(...loads).toFixed(1)})`);

// Calculate: the worked example through the page's entry point, texts in and texts out.
const page = await openPage(browser);
const calc = await page.evaluate(() => {
  const texts = ['60', '170', '65', '0.9', '0.8'];
  for (let i = 0; i < 2000; ++i) tovalix.calculateTexts(texts, 1);
  const runs = [];
  for (let r = 0; r < 7; ++r) {
    const n = 20000, t0 = performance.now();
    for (let i = 0; i < n; ++i) tovalix.calculateTexts(texts, i & 1 ? 1 : 2);
    runs.push((performance.now() - t0) * 1000 / n);
  }
  // The whole button press: engine, eleven boxes written, focus back in the age box.
  const button = document.getElementById('Button_Hantei');
  const t0 = performance.now();
  for (let i = 0; i < 2000; ++i) button.click();
  return { runs, click: (performance.now() - t0) * 1000 / 2000 };
});
console.log(`one Calculate in the page: median ${median(calc.runs).toFixed(2)} µs (runs ${calc.runs.map((x) => x.toFixed(2)).join(', ')}); whole button press ${calc.click.toFixed(1)} µs`);

// 100,000 rows through the CSV section (file chooser, worker, download).
const dir = mkdtempSync(join(tmpdir(), 'tovalix-bench-'));
const rows = ['id,age,sex,height,weight,cr,cysc'];
for (let i = 0; i < 100000; ++i)
  rows.push(`${i},${20 + (i % 70)},${1 + (i % 2)},${150 + (i % 40)},${45 + (i % 50)}.5,0.${5 + (i % 9)}${i % 10},0.${6 + (i % 4)}`);
const file = join(dir, 'rows100k.csv');
writeFileSync(file, rows.join('\n') + '\n');
const cdp = await page.createCDPSession();
await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir, eventsEnabled: true });
const done = new Promise((resolve) => cdp.on('Browser.downloadProgress', (e) => { if (e.state === 'completed') resolve(); }));
const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#BatchFile')]);
const t0 = Date.now();
await chooser.accept([file]);
// The page stays responsive: the longest gap between animation frames while the worker runs.
const longestFrame = page.evaluate(() => new Promise((resolve) => {
  let last = performance.now(), worst = 0;
  const tick = () => {
    const now = performance.now(); worst = Math.max(worst, now - last); last = now;
    if (document.getElementById('BatchProgress').hidden && document.getElementById('BatchStatus').textContent.includes('ダウンロード')) resolve(worst);
    else requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}));
await done;
const total = Date.now() - t0;
console.log(`100,000-row CSV: ${(total / 1000).toFixed(2)} s from choosing the file to the finished download; ` +
  `${await page.$eval('#BatchStatus', (p) => p.textContent)}; longest frame gap ${(await longestFrame).toFixed(0)} ms`);
await browser.close();
