// The web edition in Debian's Chromium: the window's behaviours, the CSV section, accessibility,
// printing and the promise that nothing leaves the device.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launch, openPage, root } from './browser.mjs';

const resultIds = ['Edit_eGFR1', 'Edit_Byouki1', 'Edit_BSA2', 'Edit_eGFR2', 'Edit_eGFRNet2',
  'Edit_Byouki2', 'Edit_BSA3', 'Edit_eGFR3', 'Edit_eGFRNet3', 'Edit_Byouki3', 'Edit_eGFR4'];
const tabOrder = ['Edit_Age', 'ComboBox_Sex', 'Edit_Height', 'Edit_Weight', 'Edit_Cr', 'Edit_CysC',
  'Button_Hantei', 'Button_Clear', ...resultIds];
// Age 60, height 170, weight 65, Cr 0.9, Cys-C 0.8.
const worked = {
  male: ['80.2', '2期', '1.75', '63.8', '64.7', '2期', '1.75', '67.2', '68.1', '2期', '94.6'],
  female: ['68.2', '2期', '1.75', '47.3', '48.0', '3期', '1.75', '49.7', '50.4', '3期', '87.4'],
};
const noResults = resultIds.map(() => '');

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const results = (page) => page.$$eval(resultIds.map((id) => '#' + id).join(','), (boxes) => boxes.map((b) => b.value));
const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return { id: el.id, selected: el.select ? [el.selectionStart, el.selectionEnd] : null };
});
const sexIndex = (page) => page.$eval('#ComboBox_Sex', (s) => s.selectedIndex);
async function typeAndEnter(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}
async function tabStops(page, count) {
  await page.focus('#Edit_Age');
  const ids = [];
  for (let i = 0; i < count; ++i) {
    ids.push(await page.evaluate(() => document.activeElement.id));
    await page.keyboard.press('Tab');
  }
  return ids;
}

describe('calculator', () => {
  test('worked example for a man, then a woman, by the keyboard alone', async () => {
    const page = await openPage(browser);
    assert.deepEqual(await focused(page), { id: 'Edit_Age', selected: [0, 0] });
    assert.equal(await sexIndex(page), -1, 'no sex chosen at start');
    assert.deepEqual(await results(page), noResults);

    await typeAndEnter(page, '60');
    assert.equal((await focused(page)).id, 'ComboBox_Sex');
    await page.keyboard.press('ArrowDown');  // the empty entry
    await page.keyboard.press('ArrowDown');  // 男性
    await page.keyboard.press('Enter');
    assert.equal(await sexIndex(page), 1);
    for (const text of ['170', '65', '0.9']) await typeAndEnter(page, text);
    await typeAndEnter(page, '0.8');
    assert.equal((await focused(page)).id, 'Button_Hantei');
    assert.deepEqual(await results(page), noResults, 'Enter in Cys-C only moves to the button');
    await page.keyboard.press('Enter');
    assert.deepEqual(await results(page), worked.male);
    assert.deepEqual(await focused(page), { id: 'Edit_Age', selected: [0, 2] }, 'back in the age box, text selected');

    // The Enter chain selects each box's text, so the same keys replace the last patient.
    await typeAndEnter(page, '60');
    await page.keyboard.press('ArrowDown');  // 女性
    await page.keyboard.press('Enter');
    for (const text of ['170', '65', '0.9', '0.8']) await typeAndEnter(page, text);
    await page.keyboard.press('Enter');
    assert.deepEqual(await results(page), worked.female);
    assert.deepEqual(await page.$$eval('#ClientArea input.in', (b) => b.map((x) => x.value)),
      ['60', '170', '65', '0.9', '0.8'], 'inputs stay as typed');
    await page.close();
  });

  test('a mouse session, and Clear', async () => {
    const page = await openPage(browser);
    for (const [id, text] of [['Edit_Age', ' 60\t'], ['Edit_Cr', '0.9']]) {
      await page.click('#' + id);
      await page.keyboard.type(text);
    }
    await page.select('#ComboBox_Sex', '1');
    await page.click('#Button_Hantei');
    // Age, sex and Cr only: sections 2 and 3 show an estimate and a stage, nothing else.
    assert.deepEqual(await results(page), ['', '', '', '63.8', '', '2期', '', '67.2', '', '2期', '']);
    assert.deepEqual(await focused(page), { id: 'Edit_Age', selected: [0, 4] });
    await page.click('#Edit_Cr');
    const caret = (await focused(page)).selected;
    assert.equal(caret[0], caret[1], 'a click places the caret instead of selecting');

    await page.click('#Button_Clear');
    assert.deepEqual(await page.$$eval('#ClientArea input', (b) => b.map((x) => x.value).join('')), '');
    assert.equal(await sexIndex(page), 0, 'Clear selects the empty entry');
    assert.equal((await focused(page)).id, 'Edit_Age');
    await page.click('#Button_Hantei');
    assert.deepEqual(await results(page), noResults);
    assert.equal(await page.$eval('#FaultDialog', (d) => d.open), false);
    await page.close();
  });

  test('a fault shows the modal stop dialog and keeps every result', async () => {
    const page = await openPage(browser);
    await page.evaluate(() => {
      for (const [id, v] of [['Edit_Age', '60'], ['Edit_Height', '170'], ['Edit_Weight', '65'], ['Edit_Cr', '0.9'], ['Edit_CysC', '0.8']])
        document.getElementById(id).value = v;
      document.getElementById('ComboBox_Sex').selectedIndex = 1;
    });
    await page.click('#Button_Hantei');
    await page.$eval('#Edit_Cr', (b) => { b.value = '0'; });
    for (let press = 0; press < 2; ++press) {  // faults in a row leave the page working
      await page.focus('#Button_Hantei');
      await page.keyboard.press('Enter');
      const dialog = await page.$eval('#FaultDialog', (d) => ({
        modal: d.matches(':modal'), title: d.querySelector('.caption').textContent,
        text: d.querySelector('#FaultText').textContent, stop: !!d.querySelector('svg.stop'),
        buttons: [...d.querySelectorAll('button')].map((b) => b.textContent),
        focus: document.activeElement.id,
      }));
      assert.deepEqual(dialog, { modal: true, title: 'Tovalix', text: '0 による浮動小数点数除算.', stop: true, buttons: ['OK'], focus: 'FaultOK' });
      assert.deepEqual(await results(page), worked.male);
      await page.keyboard.press('Enter');
      assert.equal(await page.$eval('#FaultDialog', (d) => d.open), false);
      assert.equal((await focused(page)).id, 'Button_Hantei', 'focus returns to where it was');
    }
    await page.$eval('#Edit_Cr', (b) => { b.value = '0.9'; });
    await page.$eval('#ComboBox_Sex', (s) => { s.selectedIndex = 2; });
    await page.click('#Button_Hantei');
    assert.deepEqual(await results(page), worked.female);
    await page.close();
  });

  test('Help > バージョン情報 shows the About dialog; Esc does nothing, Enter closes it', async () => {
    const page = await openPage(browser);
    assert.equal(await page.$('#File1'), null, 'no File menu in a page');
    await page.click('#Help1');
    await page.click('#About1');
    const about = () => page.$eval('#AboutBox', (d) => ({ open: d.open, modal: d.matches(':modal'), text: d.innerText.replace(/\s+/g, ' ').trim() }));
    assert.deepEqual(await about(), { open: true, modal: true,
      text: 'バージョン情報 Tovalix Version 1.0 出典：日医雑誌 2013;102(10):878 © 2026 Tovalix の開発者 OK' });
    assert.equal((await focused(page)).id, 'OKButton');
    await page.keyboard.press('Escape');
    assert.equal((await about()).open, true);
    await page.keyboard.press('Enter');
    assert.equal((await about()).open, false);
    await page.close();
  });

  test('a German browser language reads and writes the comma', async () => {
    const page = await openPage(browser, { lang: 'de-DE' });
    await page.evaluate(() => {
      for (const [id, v] of [['Edit_Age', '60'], ['Edit_Height', '170'], ['Edit_Weight', '65'], ['Edit_Cr', '0,9'], ['Edit_CysC', '0.8']])
        document.getElementById(id).value = v;
      document.getElementById('ComboBox_Sex').selectedIndex = 1;
    });
    await page.click('#Button_Hantei');
    // Cys-C typed with a point is unreadable under the comma.
    assert.deepEqual(await results(page), worked.male.map((t, i) => (i === 10 ? '' : t.replace('.', ','))));
    await page.close();
  });

  test('the window\'s Tab order, wide and narrow; narrow is one column without sideways scrolling', async () => {
    for (const width of [1024, 390]) {
      const page = await openPage(browser, { width, height: 844 });
      assert.deepEqual(await tabStops(page, tabOrder.length), tabOrder, `Tab order at ${width} px`);
      if (width === 390) {
        const layout = await page.evaluate((ids) => ({
          scroll: document.documentElement.scrollWidth - document.documentElement.clientWidth,
          boxes: ids.map((id) => { const r = document.getElementById(id).getBoundingClientRect(); return { id, top: r.top + window.scrollY, left: r.left, right: r.right, height: r.height }; }),
        }), tabOrder);
        assert.ok(layout.scroll <= 0, `sideways scrolling by ${layout.scroll} px`);
        let lastTop = -1;
        for (const box of layout.boxes) {
          assert.ok(box.height >= 40, `${box.id} is ${box.height} px high`);
          assert.ok(box.left >= 0 && box.right <= 390, `${box.id} outside the screen`);
          if (box.id !== 'Button_Clear') assert.ok(box.top > lastTop, `${box.id} not below the previous control`);
          lastTop = box.top;
        }
      }
      await page.close();
    }
  });

  test('printing: inputs and results on one A4 page with the date, no buttons or CSV section', async () => {
    const page = await openPage(browser);
    await page.emulateMediaType('print');
    const shown = await page.evaluate(() => Object.fromEntries(['Button_Hantei', 'Button_Clear', 'Batch', 'MainMenu1', 'PrintDate', 'Edit_Age', 'Edit_eGFR4']
      .map((id) => [id, getComputedStyle(document.getElementById(id)).display !== 'none'])));
    assert.deepEqual(shown, { Button_Hantei: false, Button_Clear: false, Batch: false, MainMenu1: false, PrintDate: true, Edit_Age: true, Edit_eGFR4: true });
    assert.match(await page.$eval('#PrintDate', (p) => p.textContent), /\d{4}\/\d{1,2}\/\d{1,2}/);
    const pdf = Buffer.from(await page.pdf({ format: 'A4', preferCSSPageSize: true })).toString('latin1');
    assert.equal(pdf.match(/\/Type\s*\/Page[^s]/g).length, 1, 'one page');
    await page.close();
  });
});

// Code page 932 bytes as Japanese Excel saves them, made by the C library's converter.
const cp932 = (text) => execFileSync('iconv', ['-f', 'UTF-8', '-t', 'CP932'], { input: text });
const crlf = (lines) => lines.map((l) => l + '\r\n').join('');
// Files for the CSV round trip: each must come back from the page as tovalix-batch writes it,
// and a file it cannot read must fail there with the same message and the same rows before it.
const tables = [
  { name: 'patients.csv', bytes: () => readFileSync(join(root, 'samples', 'patients.csv')), rows: 8 },
  {
    // Windows' extensions: NEC row 13 (①), the IBM extensions (髙), and NEC-selected codes that
    // Windows writes back as their IBM twins (0xED40 纊 as 0xFA5C, 0xEEF9 ¬ as 0x81CA).
    name: 'excel-cp932.csv', rows: 4,
    bytes: () => Buffer.concat([
      cp932(crlf(['年齢,性別,身長,体重,Cr,シスタチンC,氏名', '60,男性,170,65,0.9,0.8,髙橋①', '60,女,170,65,0.9,0.8,ｶﾅ㈱Ⅲ≒∵'])),
      cp932('70,①,170,65,0.9,0.8,'), Buffer.from([0xED, 0x40, 0xEE, 0xF9]), cp932('\r\n'),
      cp932(crlf(['７５,Ｍ,165,60,1.2,,～－'])),
    ]),
  },
  {
    name: 'excel-utf8.csv', rows: 2,
    bytes: () => Buffer.from('\uFEFF' + crlf(['年齢,性別,身長,体重,Cr(mg/dl),Cys-C', '60,男性,170,65,0.9,0.8', '60,Ｆ,170,65,0.9,0.8'])),
  },
  // 0x80 reads as U+0080 to some decoders but is no code page 932 character.
  { name: 'bad-cp932.csv', bytes: () => Buffer.concat([cp932(crlf(['年齢,性別,Cr', '60,男性,0.9', '61,女性,'])), Buffer.from([0x80]), cp932('\r\n')]) },
  // A lead byte at the very end: the line it stands on, after the characters before it.
  { name: 'cut-cp932.csv', bytes: () => Buffer.concat([cp932('年齢,性別,Cr\n60,男性,0.9\n61,女性,'), Buffer.from([0x92])]) },
];

describe('whole tables', () => {
  for (const table of tables) {
    test(`${table.name} chosen in the page comes back as tovalix-batch writes it`, async () => {
      const tool = process.env.TOVALIX_BATCH ?? join(root, 'build', 'batch', 'tovalix-batch');
      assert.ok(existsSync(tool), `${tool} is needed to compare with`);
      const dir = mkdtempSync(join(tmpdir(), 'tovalix-tables-'));
      const input = join(dir, table.name);
      writeFileSync(input, table.bytes());
      const native = spawnSync(tool, ['--decimal-separator', '.', input]);
      const outName = table.name.replace(/\.csv$/, '-結果.csv');

      const page = await openPage(browser);
      const downloads = mkdtempSync(join(tmpdir(), 'tovalix-downloads-'));
      const cdp = await page.createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
      const finished = new Promise((resolve) => cdp.on('Browser.downloadProgress', (e) => { if (e.state === 'completed') resolve(); }));
      assert.match(await page.$eval('#BatchPrivacy', (p) => p.textContent), /この端末の中だけで処理され、どこにも送信されません/);
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#BatchFile')]);
      await chooser.accept([input]);
      await page.waitForFunction(() => document.getElementById('BatchProgress').hidden);
      if (native.stdout.length > 0) await finished;
      const status = await page.$eval('#BatchStatus', (p) => p.textContent);
      if (native.status === 0) {
        assert.deepEqual(readdirSync(downloads), [outName]);
        assert.ok(readFileSync(join(downloads, outName)).equals(native.stdout), 'the same bytes as tovalix-batch');
        assert.match(status, new RegExp(`${outName.replace('.', '\\.')}.*${table.rows} 行`));
      } else {
        // Messages name the file; the page knows only its name, the tool its path.
        const message = native.stderr.toString().trim().replaceAll(input, table.name);
        assert.ok(status.endsWith(message), `"${status}" ends with "${message}"`);
        if (native.stdout.length > 0)
          assert.ok(readFileSync(join(downloads, outName)).equals(native.stdout), 'the rows before the fault');
        else
          assert.deepEqual(readdirSync(downloads), []);
      }
      await page.close();
    });
  }
});

describe('safety', () => {
  test('no WCAG 2.1 A/AA violations (axe-core), with results and with a dialog open', async () => {
    const page = await openPage(browser);
    await page.setBypassCSP(true);  // only so axe itself can be injected
    await page.reload();
    await page.waitForSelector('html[data-ready="true"]');
    await page.addScriptTag({ path: join(root, 'node_modules', 'axe-core', 'axe.min.js') });
    const scan = () => page.evaluate(async () => {
      const r = await axe.run(document, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } });
      return r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    });
    await page.evaluate(() => { document.getElementById('Edit_Age').value = '60'; document.getElementById('Edit_Cr').value = '0.9'; });
    await page.click('#Button_Hantei');
    assert.deepEqual(await scan(), []);
    await page.click('#Help1');
    await page.click('#About1');
    assert.deepEqual(await scan(), []);
    await page.close();
  });

  test('the page\'s policy refuses every network request, and the page itself makes none', async () => {
    const page = await openPage(browser);
    const refused = await page.evaluate(async () => {
      const seen = [];
      document.addEventListener('securitypolicyviolation', (e) => seen.push(e.effectiveDirective));
      const fetched = await fetch('https://example.org/upload', { method: 'POST', body: 'x' }).then(() => 'sent', () => 'refused');
      await new Promise((resolve) => { const img = new Image(); img.onerror = img.onload = resolve; img.src = 'https://example.org/p.png'; });
      await new Promise((r) => setTimeout(r, 100));
      return { fetched, seen };
    });
    assert.deepEqual(refused, { fetched: 'refused', seen: ['connect-src', 'img-src'] });
    await page.close();
  });
});
