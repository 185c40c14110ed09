// The web edition in every browser engine the wards use (Chromium, Firefox ESR, WebKit): one
// table of cases, run in each engine found on the machine (TOVALIX_ENGINE names just one), from
// file:// and from a static web server on 127.0.0.1. Where an engine cannot do a step, the case
// says which and why.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { pagePath, root } from './browser.mjs';
import { engineNames, missing, startEngine } from './engines.mjs';
import { example } from '../data/examples.mjs';

const resultIds = ['Edit_eGFR1', 'Edit_Byouki1', 'Edit_BSA2', 'Edit_eGFR2', 'Edit_eGFRNet2',
  'Edit_Byouki2', 'Edit_BSA3', 'Edit_eGFR3', 'Edit_eGFRNet3', 'Edit_Byouki3', 'Edit_eGFR4'];
const inputIds = ['Edit_Age', 'Edit_Height', 'Edit_Weight', 'Edit_Cr', 'Edit_CysC'];
// The fifth section: its inputs (and the patient line) right after the window's buttons in Tab
// order, its results after the window's.
const ratioIds = ['Edit_UACR', 'Edit_UPCR'];
const listIds = ['ComboBox_Cause', 'ComboBox_Dipstick', 'ComboBox_Hematuria'];
const guidelineIds = ['Edit_eGFRNet4', 'Edit_eGFR5', 'Edit_eGFRNet5', 'Edit_GCategory5',
  'Edit_ACategory', 'Edit_CGA', 'Edit_CGARisk', 'Edit_Referral'];
const tabOrder = ['Edit_Age', 'ComboBox_Sex', 'Edit_Height', 'Edit_Weight', 'Edit_Cr', 'Edit_CysC',
  'Button_Hantei', 'Button_Clear', ...ratioIds, ...listIds, 'Edit_Patient', ...resultIds, ...guidelineIds];
// The window's design, as the generator that builds the page reads it.
const design = JSON.parse(execFileSync('python3', [join(root, 'scripts', 'ui_table.py'), '--json', '-',
  join(root, 'ui', 'MainFormUnit.ui')], { encoding: 'utf8' })).TMainForm;
// The worked example and the published one (tests/data/examples.csv): the inputs (age 60,
// height 170, weight 65, Cr 0.9, Cys-C 0.8) and the result texts of both sexes.
const workedMale = example('worked-male');
const workedUacr = example('worked-male-uacr45');
const worked = { inputs: workedMale.inputs, male: workedMale.results, female: example('worked-female').results };
// A woman of 70, worked by hand from the published equations.
const second = example('published-female-70');
const noResults = resultIds.map(() => '');
// The worked example's guideline indicators (man), without and with its uACR; the risk grade's
// heat-map colour as the page draws it beside the text.
const workedGuideline = {
  none: { texts: workedMale.guideline, risk: '', colour: 'rgb(122, 122, 122)' },
  uacr45: { texts: workedUacr.guideline, risk: 'moderate', colour: 'rgb(242, 210, 12)' },
};
const setUacr = (tab, text) => tab.eval((t) => { document.getElementById('Edit_UACR').value = t; }, text);
const noGuideline = { texts: guidelineIds.map(() => ''), risk: '', colour: 'rgb(122, 122, 122)' };
// The mark of results kept from an earlier press: the notice shown, the boxes and the summary grey.
const stale = (tab) => tab.eval(() => {
  const notice = document.getElementById('StaleNotice');
  const style = (selector) => getComputedStyle(document.querySelector(selector));
  return {
    notice: !notice.hidden && notice.getBoundingClientRect().height > 0 && notice.textContent,
    grey: [style('#Edit_eGFR3').backgroundColor, style('#Edit_CGARisk').backgroundColor, style('#Summary dd').color]
      .map((colour, i) => colour === ['rgb(230, 230, 230)', 'rgb(230, 230, 230)', 'rgb(85, 85, 85)'][i]),
  };
});
const staleMarks = { notice: '前回の計算結果です（今回の入力では計算できませんでした）', grey: [true, true, true] };
const freshMarks = { notice: false, grey: [false, false, false] };

const results = (tab) => tab.eval((ids) => ids.map((id) => document.getElementById(id).value), resultIds);
const focused = (tab) => tab.eval(() => {
  const el = document.activeElement;
  return { id: el.id, selected: el.select ? [el.selectionStart, el.selectionEnd] : null };
});
const guideline = (tab) => tab.eval((ids) => ({
  texts: ids.map((id) => document.getElementById(id).value),
  risk: document.getElementById('Guideline').getAttribute('data-risk'),
  colour: getComputedStyle(document.getElementById('Edit_CGARisk')).borderLeftColor,
}), guidelineIds);
const sexIndex = (tab) => tab.eval(() => document.getElementById('ComboBox_Sex').selectedIndex);
const fill = (tab, texts, sex) => tab.eval((ids, texts, sex) => {
  ids.forEach((id, i) => { document.getElementById(id).value = texts[i]; });
  document.getElementById('ComboBox_Sex').selectedIndex = sex;
}, inputIds, texts, sex);
async function until(tab, fn) {
  for (let i = 0; i < 600; ++i) {
    if (await tab.eval(fn)) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`timed out waiting for ${fn}`);
}

// Pages in a PDF, object streams (which Firefox compresses) included.
function pdfPages(pdf) {
  let text = pdf.toString('latin1');
  for (const m of text.matchAll(/stream\r?\n([\s\S]*?)endstream/g)) {
    try { text += inflateSync(Buffer.from(m[1], 'latin1')).toString('latin1'); } catch { /* not deflated */ }
  }
  return (text.match(/\/Type\s*\/Page(?![s\w])/g) ?? []).length;
}

async function typeAndEnter(tab, text) {
  await tab.type(text);
  await tab.press('Enter');
}

// Code page 932 bytes as Japanese Excel saves them, made by the C library's converter.
const cp932 = (text) => execFileSync('iconv', ['-f', 'UTF-8', '-t', 'CP932'], { input: text });
const crlf = (lines) => lines.map((l) => l + '\r\n').join('');
// Files for the CSV round trip: each must come back from the page as tovalix-batch writes it,
// and a file it cannot read must fail there with the same message and the same rows before it.
// `rows` is the count the page must show.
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
  // The urine ratios and the seven guideline columns.
  {
    name: 'guideline.csv', rows: 4,
    bytes: () => Buffer.from(crlf(['年齢,性別,身長,体重,Cr,シスタチンC,尿アルブミン/Cr比(mg/gCr),upcr', '60,男性,170,65,0.9,0.8,45,',
      '60,女性,170,65,0.9,0.8,,0.5', '75,1,,,1.8,,350,0.1', '60,1,170,65,0.9,0.8,abc,'])),
  },
  // The catalogue's equations added (the section's option): children and adults, both ratios,
  // diabetes and hypertension, unreadable cells.
  { name: 'equations.csv', rows: 3000, equations: true,
    bytes: () => execFileSync(join(root, 'scripts', 'generated-table.sh'), ['--equations', '3000']) },
  // Rows are what the batch library counts: CR alone ends lines, and a quoted cell may span lines.
  { name: 'cr-only.csv', rows: 3, bytes: () => Buffer.from('age,sex,cr\r60,1,0.9\r61,2,1.1\r62,1,0.8\r') },
  { name: 'multiline.csv', rows: 2, bytes: () => Buffer.from('age,sex,cr,memo\n60,1,0.9,"one\ntwo\nthree"\n61,2,1.1,""\n') },
  // 0x80 reads as U+0080 to some decoders but is no code page 932 character.
  { name: 'bad-cp932.csv', bytes: () => Buffer.concat([cp932(crlf(['年齢,性別,Cr', '60,男性,0.9', '61,女性,'])), Buffer.from([0x80]), cp932('\r\n')]) },
  // A lead byte at the very end: the line it stands on, after the characters before it.
  { name: 'cut-cp932.csv', bytes: () => Buffer.concat([cp932('年齢,性別,Cr\n60,男性,0.9\n61,女性,'), Buffer.from([0x92])]) },
];

// The page's downloads, caught where the page hands them to the browser (the link's click), so
// every engine is checked alike and no engine's download prompt stands in the way.
const catchDownloads = (tab) => tab.eval(() => {
  const blobs = new Map();
  const make = URL.createObjectURL;
  URL.createObjectURL = (blob) => { const url = make.call(URL, blob); blobs.set(url, blob); return url; };
  window.tovalixDownloads = [];
  HTMLAnchorElement.prototype.click = function () {
    window.tovalixDownloads.push({ name: this.download, blob: blobs.get(this.href) });
  };
});
const downloads = (tab) => tab.eval(async () => Promise.all(window.tovalixDownloads.map(async (d) => {
  const bytes = new Uint8Array(await d.blob.arrayBuffer());
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return { name: d.name, base64: btoa(text) };
}))).then((list) => list.map((d) => ({ name: d.name, bytes: Buffer.from(d.base64, 'base64') })));

async function chooseFile(tab, path) {
  await tab.upload('#BatchFile', path);
  await until(tab, () => document.getElementById('BatchProgress').hidden &&
    document.getElementById('BatchStatus').textContent !== '');
  return tab.eval(() => document.getElementById('BatchStatus').textContent);
}

const tool = process.env.TOVALIX_BATCH ?? join(root, 'build', 'batch', 'tovalix-batch');
async function roundTrip(tab, table) {
  assert.ok(existsSync(tool), `${tool} is needed to compare with`);
  const dir = mkdtempSync(join(tmpdir(), 'tovalix-tables-'));
  const input = join(dir, table.name);
  writeFileSync(input, table.bytes());
  const native = spawnSync(tool, ['--decimal-separator', '.', ...(table.equations ? ['--equations', 'all'] : []), input],
    { maxBuffer: 1 << 28 });
  const outName = table.name.replace(/\.csv$/, '-結果.csv');
  await tab.eval((equations) => {
    document.getElementById('BatchStatus').textContent = '';
    window.tovalixDownloads.length = 0;
    document.getElementById('BatchEquations').checked = equations;
  }, !!table.equations);
  const status = await chooseFile(tab, input);
  const got = await downloads(tab);
  if (native.status === 0) {
    assert.deepEqual(got.map((d) => d.name), [outName], table.name);
    assert.ok(got[0].bytes.equals(native.stdout), `${table.name}: the same bytes as tovalix-batch`);
    assert.match(status, new RegExp(`${outName.replace('.', '\\.')}.*（${table.rows} 行、`));
  } else {
    // Messages name the file; the page knows only its name, the tool its path.
    const message = native.stderr.toString().trim().replaceAll(input, table.name);
    assert.ok(status.endsWith(message), `"${status}" ends with "${message}"`);
    if (native.stdout.length > 0)
      assert.ok(got.length === 1 && got[0].bytes.equals(native.stdout), `${table.name}: the rows before the fault`);
    else
      assert.deepEqual(got, []);
  }
}

// The page served as a hospital's intranet server would: a plain static server on 127.0.0.1.
let server, httpUrl;
before(async () => {
  server = createServer((request, response) => {
    if (request.url !== '/tovalix.html') { response.writeHead(404).end(); return; }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(readFileSync(pagePath));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  httpUrl = `http://127.0.0.1:${server.address().port}/tovalix.html`;
});
after(() => server?.close());

// 参考：その他の推算式. The catalogue as docs/equations.md gives it (generated from the same
// catalogue, and checked against it by ctest), by name: label, formula, sources, result columns.
const catalogueDoc = Object.fromEntries(readFileSync(join(root, 'docs', 'equations.md'), 'utf8').split('\n### ').slice(1)
  .map((part) => part.split('\n')).filter(([head]) => head.includes(' — ')).map(([head, ...lines]) => {
    const field = (key) => lines.filter((l) => l.startsWith(`- ${key}: `)).map((l) => l.slice(key.length + 4));
    const [name, label] = head.split(' — ');
    return [name, { label, formula: field('Formula')[0], sources: field('Source'),
      columns: [...field('Columns')[0].matchAll(/`([^`]+)`/g)].map((m) => m[1]) }];
  }));
const adultEquations = ['CKDEPI2009', 'CKDEPI2009JP', 'CKDEPI2021', 'MDRD175', 'EKFC', 'CKDEPI2012cys', 'EKFCcys',
  'CKDEPI2012crcys', 'CKDEPI2021crcys'];
const childEquations = ['JSPNcr', 'JSPNcys', 'Schwartz', 'CKiDcr', 'CKiDcys', 'CKiDcrcys'];
// Who is typed, and what the section lists: the patient's own group first, then the other
// group's equations whose ages hold the patient's, the KFRE last where it has a value.
const equationCases = [
  { name: 'a man of 67 with uACR 300', inputs: ['67', '168', '60', '1.9', '1.5'], sex: 1, set: { Edit_UACR: '300' },
    shown: [...adultEquations, 'KFRE'] },
  { name: 'a girl of 8', inputs: ['8', '128', '25', '0.35', '0.9'], sex: 2, shown: [...childEquations, 'EKFC'] },
  { name: 'a woman of 20 without Cys-C', inputs: ['20', '160', '50', '0.7', ''], sex: 2,
    shown: [...adultEquations, 'CKiDcr', 'CKiDcys', 'CKiDcrcys'] },
  { name: 'uPCR alone, diabetes and hypertension chosen', inputs: ['72', '160', '55', '2.2', '1.8'], sex: 2,
    set: { Edit_UPCR: '1.2' }, lists: { ComboBox_Diabetes: 'あり', ComboBox_Hypertension: 'なし' }, shown: [...adultEquations, 'KFRE'] },
  { name: 'an infant', inputs: ['0', '60', '6', '0.2', ''], sex: 1, shown: [],
    status: '年齢 0 歳に当てはまる推算式はありません（推算式は 1 歳からです）。' },
  { name: 'no age', inputs: ['', '170', '65', '0.9', ''], sex: 1, shown: [],
    status: '年齢を入力して判定を押すと、その年齢に当てはまる推算式を示します。' },
];
const listedEquations = (tab) => tab.eval(() => [...document.querySelectorAll('#EquationsList li')].map((li) => ({
  name: li.querySelector('.equation-name').textContent.split('・')[0],
  label: li.querySelector('.equation-label').textContent,
  value: li.querySelector('.equation-value').textContent,
  note: li.querySelector('.equation-note')?.textContent ?? '',
  formula: li.querySelector('.equation-formula').textContent,
  source: li.querySelector('.equation-source').textContent,
})));
// The cells of one CSV line as the batch tool writes it.
function csvCells(line) {
  const cells = [];
  for (let at = 0; at <= line.length;) {
    if (line[at] === '"') {
      let text = '';
      for (++at; ; ++at) {
        if (line[at] === '"' && line[at + 1] === '"') { text += '"'; ++at; } else if (line[at] === '"') { ++at; break; } else text += line[at];
      }
      cells.push(text);
      ++at;
    } else {
      const end = line.indexOf(',', at) === -1 ? line.length : line.indexOf(',', at);
      cells.push(line.slice(at, end));
      at = end + 1;
    }
  }
  return cells;
}

const only = process.env.TOVALIX_ENGINE;
for (const name of only ? [only] : engineNames) {
  const absent = missing(name);
  describe(name, { skip: absent.length > 0 && `not installed: ${absent.join(', ')}` }, () => {
    let engine;
    before(async () => { engine = await startEngine(name); });
    after(async () => { await engine?.close(); });

    test('the worked example for a man, then a woman, by the keyboard alone', async () => {
      const tab = await engine.open();
      assert.deepEqual(await focused(tab), { id: 'Edit_Age', selected: [0, 0] });
      assert.equal(await sexIndex(tab), -1, 'no sex chosen at start');
      assert.deepEqual(await results(tab), noResults);

      const [age, height, weight, cr, cysc] = worked.inputs;
      await typeAndEnter(tab, age);
      assert.equal((await focused(tab)).id, 'ComboBox_Sex');
      await tab.press('ArrowDown');  // the empty entry
      await tab.press('ArrowDown');  // 男性
      await tab.press('Enter');
      assert.equal(await sexIndex(tab), 1);
      for (const text of [height, weight, cr]) await typeAndEnter(tab, text);
      await typeAndEnter(tab, cysc);
      assert.equal((await focused(tab)).id, 'Button_Hantei');
      assert.deepEqual(await results(tab), noResults, 'Enter in Cys-C only moves to the button');
      assert.deepEqual(await guideline(tab), noGuideline);
      await tab.press('Enter');
      assert.deepEqual(await results(tab), worked.male);
      assert.deepEqual(await guideline(tab), workedGuideline.none);
      assert.deepEqual(await focused(tab), { id: 'Edit_Age', selected: [0, age.length] }, 'back in the age box, text selected');

      // The fifth section's inputs have an Enter chain of their own, ending on the button.
      await tab.eval(() => document.getElementById('Edit_UACR').focus());
      await typeAndEnter(tab, workedUacr.cell('uacr'));
      for (const next of ['Edit_UPCR', ...listIds, 'Button_Hantei']) {
        assert.equal((await focused(tab)).id, next);
        if (next !== 'Button_Hantei') await tab.press('Enter');
      }
      await tab.press('Enter');
      assert.deepEqual(await results(tab), worked.male);
      assert.deepEqual(await guideline(tab), workedGuideline.uacr45);
      assert.deepEqual(await focused(tab), { id: 'Edit_Age', selected: [0, age.length] });

      // The Enter chain selects each box's text, so the same keys replace the last patient; the
      // window's chain goes from Cys-C to the button, past the fifth section.
      await typeAndEnter(tab, age);
      await tab.press('ArrowDown');  // 女性
      await tab.press('Enter');
      for (const [text, next] of [[height, 'Edit_Weight'], [weight, 'Edit_Cr'], [cr, 'Edit_CysC'], [cysc, 'Button_Hantei']]) {
        await typeAndEnter(tab, text);
        assert.equal((await focused(tab)).id, next);
      }
      await tab.press('Enter');
      assert.deepEqual(await results(tab), worked.female);
      // (68.2 + 87.4) / 2 in the unrounded estimates: G2, and uACR 45 stays.
      assert.deepEqual((await guideline(tab)).texts.slice(3), ['G2', 'A2', 'G2A2', '中等度リスク（黄）', '血尿があれば紹介']);
      assert.deepEqual(await tab.eval((ids) => ids.map((id) => document.getElementById(id).value), inputIds),
        worked.inputs, 'inputs stay as typed');
      await tab.close();
    });

    test('a second example by touch on a phone: the summary in view, no text box focused; Clear likewise', async () => {
      const tab = await engine.open({ width: 390, height: 844, touch: true });
      for (const [i, id] of inputIds.entries()) {
        await tab.tap('#' + id);
        await tab.type(second.inputs[i]);
      }
      // The sex list opens the system's own picker on a touch screen, which no driver reaches.
      await tab.eval((sex) => { document.getElementById('ComboBox_Sex').selectedIndex = sex; }, second.sex);
      await tab.tap('#Button_Hantei');
      assert.deepEqual(await results(tab), second.results);
      const view = () => tab.eval(() => ({
        focus: document.activeElement.id,
        summary: document.getElementById('Summary').getBoundingClientRect().toJSON(),
        height: innerHeight,
      }));
      const shown = await view();
      assert.equal(shown.focus, 'Button_Hantei', 'the button keeps the focus: no on-screen keyboard');
      assert.ok(Math.abs(shown.summary.top) <= 2, `the summary begins at the top of the screen (at ${shown.summary.top} px)`);
      assert.ok(shown.summary.bottom <= shown.height);

      await tab.tap('#Button_Clear');
      assert.deepEqual(await results(tab), noResults);
      assert.deepEqual(await guideline(tab), noGuideline);
      assert.equal((await focused(tab)).id, 'Button_Clear', 'Clear by touch leaves the text boxes alone too');
      await tab.close();
    });

    test('a mouse session keeps the window\'s focus rule; Clear', async () => {
      const tab = await engine.open();
      for (const [id, text] of [['Edit_Age', ' 60 '], ['Edit_Cr', '0.9']]) {
        await tab.click('#' + id);
        await tab.type(text);
      }
      await tab.eval(() => { document.getElementById('ComboBox_Sex').selectedIndex = 1; });
      await tab.click('#Edit_UPCR');
      await tab.type('0.5');
      await tab.eval(() => { document.getElementById('ComboBox_Hematuria').selectedIndex = 2; });
      await tab.click('#Button_Hantei');
      // Age, sex and Cr only: sections 2 and 3 show an estimate and a stage, nothing else; the
      // CGA category takes its G from eGFR3, and uPCR 0.5 is A3.
      assert.deepEqual(await results(tab), ['', '', '', '63.8', '', '2期', '', '67.2', '', '2期', '']);
      assert.deepEqual(await guideline(tab), { texts: ['', '', '', '', 'A3', 'G2A3', '高リスク（オレンジ）', '紹介'],
        risk: 'high', colour: 'rgb(240, 140, 0)' });
      assert.deepEqual(await focused(tab), { id: 'Edit_Age', selected: [0, 4] });
      await tab.click('#Edit_Cr');
      const caret = (await focused(tab)).selected;
      assert.equal(caret[0], caret[1], 'a click places the caret instead of selecting');

      await tab.click('#Button_Clear');
      assert.equal(await tab.eval(() => [...document.querySelectorAll('#ClientArea input, #Guideline input')].map((x) => x.value).join('')), '');
      assert.deepEqual(await guideline(tab), noGuideline, 'Clear empties the fifth section and its colour');
      assert.equal(await sexIndex(tab), 0, 'Clear selects the empty entry');
      assert.deepEqual(await tab.eval((ids) => ids.map((id) => document.getElementById(id).selectedIndex), listIds), [0, 0, 0],
        'Clear selects the guideline lists\' empty entries');
      assert.equal((await focused(tab)).id, 'Edit_Age');
      await tab.click('#Button_Hantei');
      assert.deepEqual(await results(tab), noResults);
      assert.equal(await tab.eval(() => document.getElementById('FaultDialog').open), false);
      await tab.close();
    });

    test('a fault shows the modal stop dialog and keeps every result', async () => {
      const tab = await engine.open();
      await fill(tab, worked.inputs, 1);
      await tab.click('#Button_Hantei');
      await tab.eval(() => { document.getElementById('Edit_Cr').value = '0'; });
      for (let press = 0; press < 2; ++press) {  // faults in a row leave the page working
        await tab.eval(() => document.getElementById('Button_Hantei').focus());
        await tab.press('Enter');
        const dialog = await tab.eval(() => {
          const d = document.getElementById('FaultDialog');
          return {
            modal: d.matches(':modal'), title: d.querySelector('.caption').textContent,
            text: d.querySelector('#FaultText').textContent, stop: !!d.querySelector('svg.stop'),
            buttons: [...d.querySelectorAll('button')].map((b) => b.textContent),
            focus: document.activeElement.id,
          };
        });
        assert.deepEqual(dialog, { modal: true, title: 'Tovalix', text: '0 による浮動小数点数除算.', stop: true, buttons: ['OK'], focus: 'FaultOK' });
        // The second line names what was not calculated and the inputs it uses, by their labels.
        assert.equal(await tab.eval(() => document.getElementById('FaultDetail').textContent),
          '計算できなかった結果: 1. eGFR（使う入力: 年齢・性別・体重・Cr）');
        assert.deepEqual(await results(tab), worked.male);
        assert.deepEqual(await stale(tab), staleMarks, 'the kept results are marked as the last press\'s');
        await tab.press('Enter');
        assert.equal(await tab.eval(() => document.getElementById('FaultDialog').open), false);
        assert.equal((await focused(tab)).id, 'Button_Hantei', 'focus returns to where it was');
      }
      await tab.eval(() => {
        document.getElementById('Edit_Cr').value = '0.9';
        document.getElementById('ComboBox_Sex').selectedIndex = 2;
      });
      await tab.click('#Button_Hantei');
      assert.deepEqual(await results(tab), worked.female);
      assert.deepEqual(await stale(tab), freshMarks, 'a completed press takes the mark away');
      // Clear takes it away too.
      await tab.eval(() => { document.getElementById('Edit_Cr').value = '0'; });
      await tab.eval(() => document.getElementById('Button_Hantei').focus());
      await tab.press('Enter');
      await tab.press('Enter');
      assert.equal((await stale(tab)).notice, staleMarks.notice);
      await tab.click('#Button_Clear');
      assert.deepEqual(await stale(tab), freshMarks, 'Clear takes the mark away');
      await fill(tab, worked.inputs, 2);

      // Only the guideline indicators fault (the uncorrected eGFRcys of a body surface of some
      // 57,000 m² overflows): the window's results of this press stand, the seven boxes empty.
      await fill(tab, ['0', '1e6', '1e6', '', '1e-300'], 1);
      await setUacr(tab, workedUacr.cell('uacr'));
      await tab.eval(() => document.getElementById('Button_Hantei').focus());
      await tab.press('Enter');
      assert.deepEqual(await tab.eval(() => [document.getElementById('FaultDialog').open, document.getElementById('FaultText').textContent,
        document.getElementById('FaultDetail').textContent]),
      [true, '浮動小数点数のオーバーフロー.', '計算できなかった結果: eGFRcys（補正なし）（使う入力: 年齢・性別・身長・体重・Cys-C）']);
      const kept = await results(tab);
      assert.ok(kept[2] !== '' && kept[10] !== '', `this press's BSA and eGFRcys are shown: ${kept}`);
      assert.deepEqual(await guideline(tab), noGuideline);
      await tab.press('Enter');
      assert.equal((await focused(tab)).id, 'Button_Hantei');
      await tab.close();
    });

    // The answers a clinician acts on, in view after the press wherever it was made. The worked
    // example with uACR 45 is G2 A2; `lists` chooses entries of the cause, dipstick and
    // haematuria lists, `holds` is what the CGA and referral boxes then show, and `note` the
    // note under the cause list (the batch tool's, when the cause's own measure is missing).
    const summaryCases = [
      { width: 1280, height: 900, holds: ['G2A2', '血尿があれば紹介'] },
      { width: 1024, height: 768, lists: { ComboBox_Cause: '糖尿病', ComboBox_Hematuria: 'なし' }, holds: ['糖尿病G2A2', '生活指導・診療継続'] },
      // Hypertension is graded on protein: without the ratio, on the dipstick (3+: A3).
      { width: 1024, height: 768, lists: { ComboBox_Cause: '高血圧', ComboBox_Dipstick: '3+', ComboBox_Hematuria: 'あり' }, holds: ['高血圧G2A3', '紹介'] },
      { width: 1280, height: 900, lists: { ComboBox_Cause: '多発性嚢胞腎' }, holds: ['多発性嚢胞腎G2A2', '血尿があれば紹介'],
        note: 'A 区分は尿アルブミン/Cr比で判定しました（原疾患が多発性嚢胞腎なら尿蛋白/Cr比か尿蛋白定性で判定しますが、ありません）' },
      { width: 390, height: 844, touch: true, lists: { ComboBox_Cause: '腎炎', ComboBox_Dipstick: '±', ComboBox_Hematuria: 'あり' }, holds: ['腎炎G2A2', '紹介'] },  // WebKit: 447 px, as narrow as MiniBrowser goes
    ];
    test('the summary is in view after a press, with the answers, announced once', async () => {
      for (const { width, height, touch, lists = {}, holds, note = '' } of summaryCases) {
        const tab = await engine.open({ width, height, touch });
        await fill(tab, worked.inputs, 1);
        await setUacr(tab, workedUacr.cell('uacr'));
        await tab.eval((lists) => {
          for (const [id, text] of Object.entries(lists)) {
            const list = document.getElementById(id);
            list.selectedIndex = [...list.options].findIndex((o) => o.text === text);
          }
        }, lists);
        if (touch) await tab.tap('#Button_Hantei'); else await tab.click('#Button_Hantei');
        const summary = await tab.eval(() => {
          const box = document.getElementById('Summary').getBoundingClientRect();
          return { top: box.top, bottom: box.bottom, left: box.left, right: box.right, width: innerWidth, height: innerHeight,
            text: document.getElementById('Summary').textContent };
        });
        const where = `${width}×${height}${touch ? ' by touch' : ''} ${JSON.stringify(lists)}`;
        assert.ok(summary.top >= 0 && summary.bottom <= summary.height && summary.left >= 0 && summary.right <= summary.width,
          `${where}: the summary is inside the screen (${JSON.stringify(summary)})`);
        for (const text of ['67.2', '94.6', '80.9', 'G2', ...holds])
          assert.ok(summary.text.includes(text), `${where}: the summary holds ${text}: ${summary.text}`);
        assert.deepEqual(await tab.eval(() => ['Edit_CGA', 'Edit_Referral'].map((id) => document.getElementById(id).value)), holds, where);
        assert.equal(await tab.eval(() => document.getElementById(document.getElementById('ComboBox_Cause').getAttribute('aria-describedby')).textContent), note, where);
        await until(tab, () => document.getElementById('SummaryStatus').textContent !== '');
        const status = await tab.eval(() => ({
          text: document.getElementById('SummaryStatus').textContent,
          live: [...document.querySelectorAll('#ClientArea [aria-live], #Summary [aria-live]')].map((e) => e.id + ':' + e.getAttribute('aria-live')),
        }));
        assert.match(status.text, new RegExp(`67\\.2.*94\\.6.*80\\.9.*${holds[0]}.*${holds[1]}`), where);
        assert.deepEqual(status.live, ['SummaryStatus:polite'], 'one polite region');
        await tab.close();
      }
    });

    // An empty line of the summary says why, in grey, as text a screen reader reads: the urine
    // test the A category, CGA, risk and referral need, the Cys-C of an estimate, a fault.
    const urine = '尿検査（尿アルブミン/Cr比、尿蛋白/Cr比か尿蛋白定性）が必要です';
    const reasonCases = [
      { name: 'no urine test', inputs: worked.inputs, reasons: { 'A区分・CGA': urine, 'リスク': urine, '紹介': urine } },
      { name: 'no urine test, no Cys-C', inputs: [...worked.inputs.slice(0, 4), ''],
        reasons: { eGFRcys: 'Cys-C が必要です', 'eGFR平均': 'Cys-C が必要です', 'A区分・CGA': urine, 'リスク': urine, '紹介': urine } },
      { name: 'uACR given', inputs: worked.inputs, uacr: workedUacr.cell('uacr'), reasons: {} },
      // The uncorrected eGFRcys of some 57,000 m² overflows: the guideline's lines are empty.
      { name: 'an arithmetic fault', inputs: ['0', '1e6', '1e6', '', '1e-300'], uacr: workedUacr.cell('uacr'), fault: true,
        reasons: Object.fromEntries(['eGFR平均', 'A区分・CGA', 'リスク', '紹介'].map((line) => [line, '演算エラーのため計算できませんでした'])) },
    ];
    const reasons = (tab) => tab.eval(() => {
      const shown = {};
      for (const line of document.querySelectorAll('#Summary dl > div')) {
        const why = line.querySelector('.why');
        if (!why || why.hidden) continue;
        shown[line.querySelector('dt').textContent] = why.textContent;
        if (getComputedStyle(why).color !== 'rgb(89, 89, 89)' || !line.querySelector('dd').textContent.includes(why.textContent) ||
          why.closest('[aria-hidden="true"]') || why.getBoundingClientRect().height === 0) shown.unseen = why.textContent;
      }
      return shown;
    });
    test('an empty line of the summary says why, in grey', async () => {
      const tab = await engine.open();
      for (const { name: caseName, inputs, uacr = '', fault, reasons: expected } of reasonCases) {
        await fill(tab, inputs, 1);
        await setUacr(tab, uacr);
        await tab.click('#Button_Hantei');
        if (fault) await tab.eval(() => document.getElementById('FaultDialog').close());
        assert.deepEqual(await reasons(tab), expected, caseName);
      }
      await tab.click('#Button_Clear');
      assert.deepEqual(await reasons(tab), {}, 'Clear empties the reasons with the lines');
      await tab.close();
    });

    // The notes under each input are the batch tool's warning cell for the same row: one owner.
    const noteCases = [
      { name: 'full-width Cr', set: { Edit_Cr: '０．９' }, notes: { Edit_Cr: /全角/ } },
      { name: 'age 150', set: { Edit_Age: '150' }, notes: { Edit_Age: /120 歳を超えています/ } },
      { name: 'uACR −5 and the comma', set: { Edit_UACR: '-5', Edit_Height: '170,5' }, notes: { Edit_UACR: /0 未満/, Edit_Height: /「170,5」/ } },
      { name: 'a good patient', set: {}, notes: {} },
    ];
    test('notes on what was typed, under each input, tied to it and as the batch tool writes them', async () => {
      const tab = await engine.open();
      const noteIds = [...inputIds, ...ratioIds];
      for (const { name: caseName, set, notes } of noteCases) {
        await fill(tab, worked.inputs, 1);
        await tab.eval((set) => {
          document.getElementById('Edit_UACR').value = '';
          for (const [id, v] of Object.entries(set)) document.getElementById(id).value = v;
        }, set);
        await tab.click('#Button_Hantei');
        const got = await tab.eval((ids) => Object.fromEntries(ids.map((id) => {
          const box = document.getElementById(id);
          const note = document.getElementById(box.getAttribute('aria-describedby'));
          return [id, { text: note.textContent, shown: note.getBoundingClientRect().height > 0 }];
        })), noteIds);
        for (const id of noteIds) {
          if (notes[id]) {
            assert.match(got[id].text, notes[id], `${caseName}: ${id}`);
            assert.ok(got[id].shown, `${caseName}: the note of ${id} is shown`);
          } else {
            assert.equal(got[id].text, '', `${caseName}: no note on ${id}`);
          }
        }
        // The batch tool's warning cell for the same row: the notes in column order.
        const dir = mkdtempSync(join(tmpdir(), 'tovalix-notes-'));
        const typed = await tab.eval((ids) => ids.map((id) => document.getElementById(id).value), noteIds);
        const sexText = '1';
        writeFileSync(join(dir, 'row.csv'), 'age,height,weight,cr,cysc,uacr,upcr,sex\n' +
          typed.map((t) => (t.includes(',') ? `"${t}"` : t)).join(',') + `,${sexText}\n`);
        const native = execFileSync(tool, ['--decimal-separator', '.', join(dir, 'row.csv')], { encoding: 'utf8' });
        const row = native.split('\n')[1];
        const warning = row.endsWith('"') ? row.slice(row.lastIndexOf(',"') + 2, -1).replaceAll('""', '"') : row.slice(row.lastIndexOf(',') + 1);
        assert.equal(noteIds.map((id) => got[id].text).filter(Boolean).join('; '), warning, `${caseName}: the batch tool's warning`);
      }
      await tab.close();
    });

    test('参考：その他の推算式: the equations that apply, with the catalogue\'s formulas and sources and the batch tool\'s values', async () => {
      const tab = await engine.open();
      const dir = mkdtempSync(join(tmpdir(), 'tovalix-equations-'));
      for (const { name: caseName, inputs, sex, set = {}, lists = {}, shown, status = '' } of equationCases) {
        await fill(tab, inputs, sex);
        await tab.eval((set) => {
          for (const id of ['Edit_UACR', 'Edit_UPCR']) document.getElementById(id).value = set[id] ?? '';
        }, set);
        await tab.click('#Button_Hantei');
        // The section's own lists count at once, without another press.
        for (const [id, text] of Object.entries(lists)) {
          assert.ok(!(await listedEquations(tab)).some((e) => e.name === 'KFRE'), `${caseName}: no KFRE before ${id}`);
          await tab.eval((id, text) => {
            const list = document.getElementById(id);
            list.selectedIndex = [...list.options].findIndex((o) => o.text === text);
            list.dispatchEvent(new Event('change'));
          }, id, text);
        }
        const listed = await listedEquations(tab);
        assert.deepEqual(listed.map((e) => e.name), shown, caseName);
        assert.equal(await tab.eval(() => document.getElementById('EquationsStatus').textContent), status, caseName);
        // tovalix-batch --equations all for the same row.
        const typed = await tab.eval((ids) => ids.map((id) => document.getElementById(id).value), [...inputIds, ...ratioIds]);
        writeFileSync(join(dir, 'row.csv'), 'age,height,weight,cr,cysc,uacr,upcr,sex,diabetes,hypertension\n' +
          [...typed, String(sex), lists.ComboBox_Diabetes ?? '', lists.ComboBox_Hypertension ?? ''].join(',') + '\n');
        const [header, row] = execFileSync(tool, ['--decimal-separator', '.', '--equations', 'all', join(dir, 'row.csv')],
          { encoding: 'utf8' }).split('\n').map(csvCells);
        const cell = (column) => row[header.indexOf(column)];
        for (const equation of listed) {
          const doc = catalogueDoc[equation.name];
          const where = `${caseName}: ${equation.name}`;
          assert.deepEqual([equation.label, equation.formula, equation.source],
            [doc.label, doc.formula, '出典：' + doc.sources.join(' ／ ')], where);
          const texts = doc.columns.map(cell);
          if (texts[0] === '') {
            assert.equal(equation.value, '値なし', where);
            assert.ok(equation.note !== '' && cell('warning').includes(equation.note), `${where}: the note "${equation.note}" is the batch tool's`);
          } else {
            for (const text of texts) assert.ok(equation.value.includes(text), `${where}: ${equation.value} shows ${text}`);
          }
        }
      }
      // Clear empties the section and its lists.
      await tab.click('#Button_Clear');
      assert.deepEqual(await listedEquations(tab), []);
      assert.deepEqual(await tab.eval(() => ['ComboBox_Diabetes', 'ComboBox_Hypertension'].map((id) => document.getElementById(id).selectedIndex)), [0, 0]);
      await tab.close();
    });

    test('Help > バージョン情報 shows the About dialog; Esc does nothing, Enter closes it', async () => {
      const tab = await engine.open();
      assert.equal(await tab.eval(() => document.getElementById('File1')), null, 'no File menu in a page');
      await tab.click('#Help1');
      await tab.click('#About1');
      const about = () => tab.eval(() => {
        const d = document.getElementById('AboutBox');
        return { open: d.open, modal: d.matches(':modal'), text: d.innerText.replace(/\s+/g, ' ').trim() };
      });
      assert.deepEqual(await about(), { open: true, modal: true,
        text: 'バージョン情報 Tovalix Version 1.0 出典：日医雑誌 2013;102(10):878 © 2026 Tovalix の開発者 OK' });
      assert.equal((await focused(tab)).id, 'OKButton');
      await tab.press('Escape');
      assert.equal((await about()).open, true);
      await tab.press('Enter');
      assert.equal((await about()).open, false);
      await tab.close();
    });

    test('whole tables come back as tovalix-batch writes them, with the rows it counted', async () => {
      const tab = await engine.open();
      assert.match(await tab.eval(() => document.getElementById('BatchPrivacy').textContent), /この端末の中だけで処理され、どこにも送信されません/);
      await catchDownloads(tab);
      for (const table of tables) await roundTrip(tab, table);
      await tab.close();
    });

    // What the page says about a file before (or instead of) its download.
    const reportCases = [
      { name: 'one-bad-row.csv', bytes: 'age,sex,cr\n60,1,0.9\n61,x,1.1\n62,2,150\n', download: true,
        status: /（3 行、.*エラーのある行 1、警告のある行 1。/,
        report: [/utf-8.*age←「age」/, /エラーのある行: 1 行/, /3行目: 性別「x」を読めません/, /警告のある行: 1 行/, /4行目: Cr「150」が 20 mg\/dl を超えています/] },
      // A row's line is where it starts in the file, past a quoted cell of two lines and CR line ends.
      { name: 'lines.csv', bytes: 'age,sex,cr,memo\r60,1,0.9,"a\r\nb"\r61,1,150,\r', download: true,
        status: /エラーのある行 0、警告のある行 1。/, report: [/警告のある行: 1 行/, /4行目: Cr「150」/] },
      // A file in code page 932: its rows' texts reach the report as they read.
      { name: 'cp932.csv', bytes: Buffer.from('944e97ee2c90ab95ca2c43720d0a36302c926a90ab2c302e390d0a36312c957396be2c312e310d0a', 'hex'),
        download: true, status: /エラーのある行 1、警告のある行 0。/, report: [/cp932/, /3行目: 性別「不明」を読めません/] },
      { name: 'no-age-sex.csv', bytes: 'height,weight,cr\n170,65,0.9\n', download: 'after the press',
        status: /年齢・性別 の列がありません/, report: [/注意: 見出し行に 年齢・性別 の列がありません/, /見つからない列/] },
      { name: 'empty.csv', bytes: '', download: false, status: /「empty\.csv」は空のファイルです/, report: null },
      { name: 'header-only.csv', bytes: 'age,sex,cr\r\n', download: false, status: /見出し行しかありません/, report: [/utf-8/] },
    ];
    test('the CSV report: encoding and columns read, rows with errors and warnings, missing columns, empty files', async () => {
      const tab = await engine.open();
      await catchDownloads(tab);
      const dir = mkdtempSync(join(tmpdir(), 'tovalix-report-'));
      for (const { name: file, bytes, download, status, report } of reportCases) {
        writeFileSync(join(dir, file), bytes);
        await tab.eval(() => { document.getElementById('BatchStatus').textContent = ''; window.tovalixDownloads.length = 0; });
        assert.match(await chooseFile(tab, join(dir, file)), status, file);
        const shown = await tab.eval(() => { const r = document.getElementById('BatchReport'); return r.hidden ? null : r.innerText; });
        if (report === null) assert.equal(shown, null, `${file}: no report`);
        else for (const line of report) assert.match(shown ?? '', line, file);
        if (download === 'after the press') {
          assert.equal((await downloads(tab)).length, 0, `${file}: no download before the warning is read`);
          await tab.eval(() => document.querySelector('#BatchReport button').click());
        }
        assert.equal((await downloads(tab)).length, download ? 1 : 0, `${file}: downloads`);
      }
      await tab.close();
    });

    test('a CSV worker that stops or cannot start is reported, and the next file works', async () => {
      const dir = mkdtempSync(join(tmpdir(), 'tovalix-worker-'));
      const file = join(dir, 'one.csv');
      writeFileSync(file, 'age,sex,cr\n60,1,0.9\n');
      const breakages = [
        ['stops', () => { window.keptSource = Module.tovalixSource; Module.tovalixSource = 'onmessage = () => { throw new Error("broken"); };'; },
          () => { Module.tovalixSource = window.keptSource; }],
        ['cannot start', () => { window.keptWorker = window.Worker; window.Worker = function () { throw new Error('no workers'); }; },
          () => { window.Worker = window.keptWorker; }],
      ];
      for (const [how, spoil, mend] of breakages) {
        // A fresh page each time: a page that has run a file keeps its worker.
        const tab = await engine.open();
        await catchDownloads(tab);
        await tab.eval(spoil);
        assert.match(await chooseFile(tab, file), /「one\.csv」を計算できませんでした（.+）。もう一度ファイルを選ぶと、新しく計算を始めます。/, how);
        await tab.eval(mend);
        await tab.eval(() => { document.getElementById('BatchStatus').textContent = ''; });
        assert.match(await chooseFile(tab, file), /one-結果\.csv」をダウンロードしました（1 行、/, `after a worker that ${how}`);
        await tab.close();
      }
    });

    test('the page\'s policy refuses every network request, and the page itself makes none', async () => {
      const tab = await engine.open();
      assert.deepEqual(await tab.eval(() => performance.getEntriesByType('resource').map((e) => e.name)), []);
      const refused = await tab.eval(async () => {
        const seen = [];
        document.addEventListener('securitypolicyviolation', (e) => seen.push(e.effectiveDirective));
        const fetched = await fetch('https://example.org/upload', { method: 'POST', body: 'x' }).then(() => 'sent', () => 'refused');
        await new Promise((resolve) => { const img = new Image(); img.onerror = img.onload = resolve; img.src = 'https://example.org/p.png'; });
        await new Promise((r) => setTimeout(r, 100));
        return { fetched, seen };
      });
      assert.deepEqual(refused, { fetched: 'refused', seen: ['connect-src', 'img-src'] });
      await tab.close();
    });

    test('the window\'s Tab order, wide and narrow; narrow is one column without sideways scrolling', async () => {
      for (const width of [1024, 390]) {  // WebKit: 447 px, as narrow as MiniBrowser goes
        const tab = await engine.open({ width, height: 844 });
        const stops = [];
        await tab.eval(() => document.getElementById('Edit_Age').focus());
        for (let i = 0; i < tabOrder.length; ++i) {
          stops.push(await tab.eval(() => document.activeElement.id));
          await tab.press('Tab');
        }
        assert.deepEqual(stops, tabOrder, `Tab order at ${width} px`);
        if (width === 390) {
          const layout = await tab.eval((ids) => ({
            width: innerWidth,
            scroll: document.documentElement.scrollWidth - document.documentElement.clientWidth,
            boxes: ids.map((id) => { const r = document.getElementById(id).getBoundingClientRect(); return { id, top: r.top + window.scrollY, left: r.left, right: r.right, height: r.height }; }),
          }), tabOrder);
          assert.ok(layout.scroll <= 0, `sideways scrolling by ${layout.scroll} px`);
          let lastTop = -1;
          for (const box of layout.boxes) {
            assert.ok(box.height >= 40, `${box.id} is ${box.height} px high`);
            assert.ok(box.left >= 0 && box.right <= layout.width, `${box.id} outside the screen`);
            if (box.id !== 'Button_Clear') assert.ok(box.top > lastTop, `${box.id} not below the previous control`);
            lastTop = box.top;
          }
        }
        await tab.close();
      }
    });

    test('on a wide screen every control of the window stands where its design puts it, with its text', async () => {
      const tab = await engine.open({ width: 1024, height: 844 });
      const placed = await tab.eval((controls) => {
        const area = document.getElementById('ClientArea').getBoundingClientRect();
        return controls.map(({ name }) => {
          const element = document.getElementById(name);
          if (!element) return { name };
          const r = element.getBoundingClientRect();
          return { name, left: r.left - area.left, top: r.top - area.top, width: r.width, height: r.height,
            text: element.tagName === 'INPUT' ? '' : element.tagName === 'SELECT'
              ? [...element.options].map((o) => o.text) : element.textContent };
        });
      }, design.controls.filter((c) => !c.parent));
      for (const control of design.controls.filter((c) => !c.parent)) {
        const got = placed.find((p) => p.name === control.name);
        const want = { name: control.name, left: control.left, top: control.top,
          width: control.kind === 'Label' ? got.width : control.width,
          height: control.kind === 'Label' ? got.height : control.height,
          text: control.kind === 'ComboBox' ? control.items : control.kind === 'Edit' ? '' : control.text };
        assert.deepEqual(got, want, control.name);
      }
      await tab.close();
    });

    test('printing: one A4 page with the date, the patient line and the fifth section at full size, no buttons, CSV section or focus ring', async (t) => {
      const tab = await engine.open();
      await fill(tab, worked.inputs, 1);
      await setUacr(tab, workedUacr.cell('uacr'));
      await tab.click('#Edit_Patient');
      await tab.type('ID 0123 山田');
      assert.equal(await tab.eval(() => document.getElementById('Edit_Patient').getAttribute('autocomplete')), 'off');
      await tab.click('#Button_Hantei');
      const pdf = await tab.pdf();
      if (!pdf) {
        t.skip(`${name}: WebKitWebDriver answers "Unknown command" to WebDriver's print, and MiniBrowser's print dialog cannot be driven`);
        await tab.close();
        return;
      }
      assert.equal(pdfPages(pdf), 1, 'one page');
      if (name === 'chromium') {
        // Only Chromium can show the print style sheet on screen, so only there is it read back.
        await tab.page.emulateMediaType('print');
        const shown = await tab.eval(() => Object.fromEntries(['Button_Hantei', 'Button_Clear', 'Batch', 'MainMenu1', 'PrintDate', 'Edit_Age', 'Edit_eGFR4', 'Guideline', 'Edit_CGARisk', 'Edit_UACR', 'Edit_Patient', 'Summary', 'Equations']
          .map((id) => [id, getComputedStyle(document.getElementById(id)).display !== 'none'])));
        // The other equations are for the screen: the page stays one A4 page.
        assert.deepEqual(shown, { Button_Hantei: false, Button_Clear: false, Batch: false, MainMenu1: false, PrintDate: true, Edit_Age: true, Edit_eGFR4: true, Guideline: true, Edit_CGARisk: true, Edit_UACR: true, Edit_Patient: true, Summary: false, Equations: false });
        const printed = await tab.eval(() => {
          document.getElementById('Edit_Age').focus();
          const age = getComputedStyle(document.getElementById('Edit_Age'));
          const patient = document.getElementById('Edit_Patient').getBoundingClientRect();
          const area = document.getElementById('ClientArea').getBoundingClientRect();
          return { ring: age.outlineStyle, zoom: getComputedStyle(document.getElementById('Guideline')).zoom, patientAbove: patient.bottom <= area.top + 1 };
        });
        assert.deepEqual(printed, { ring: 'none', zoom: '1', patientAbove: true });
        await tab.page.emulateMediaType('screen');
      }
      await tab.click('#Button_Clear');
      assert.equal(await tab.eval(() => document.getElementById('Edit_Patient').value), '', 'Clear empties the patient line');
      assert.match(await tab.eval(() => document.getElementById('PrintDate').textContent), /\d{4}\/\d{1,2}\/\d{1,2}/);
      await tab.close();
    });

    test('no WCAG 2.1 A/AA violations (axe-core), with results and with a dialog open', async () => {
      const tab = await engine.open();
      // The driver's own script channel is outside the page's policy, so axe needs no exception.
      await tab.run(readFileSync(join(root, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8'));
      const scan = () => tab.eval(async () => {
        const r = await axe.run(document, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } });
        return r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
      });
      await fill(tab, ['60', '', '', '0.9', ''], 0);
      await tab.click('#Button_Hantei');
      assert.deepEqual(await scan(), []);
      await fill(tab, worked.inputs, 1);
      await tab.eval(() => { document.getElementById('Edit_UACR').value = '450'; });
      await tab.click('#Button_Hantei');
      assert.equal((await guideline(tab)).risk, 'high', 'the fifth section filled, its colour shown');
      assert.deepEqual(await scan(), []);
      // Results kept from that press after a fault, greyed, with the notice and a note on Cr.
      await tab.eval(() => { document.getElementById('Edit_Cr').value = '0'; });
      await tab.click('#Button_Hantei');
      await tab.press('Enter');
      assert.equal((await stale(tab)).notice, '前回の計算結果です（今回の入力では計算できませんでした）');
      assert.deepEqual(await scan(), []);
      await tab.click('#Help1');
      await tab.click('#About1');
      assert.deepEqual(await scan(), []);
      await tab.close();
    });

    test('served over http from a static server: the same page, calculator and CSV', async () => {
      const tab = await engine.open({ url: httpUrl });
      await fill(tab, worked.inputs, 2);
      await tab.click('#Button_Hantei');
      assert.deepEqual(await results(tab), worked.female);
      await catchDownloads(tab);
      await roundTrip(tab, tables[1]);
      await tab.close();
    });
  });
}

describe('chromium only', { skip: (only && only !== 'chromium' && 'another engine was asked for') || (missing('chromium').length > 0 && 'no Chromium') }, () => {
  test('a browser too old for the engine is told so', async () => {
    const engine = await startEngine('chromium');
    try {
      const page = await engine.browser.newPage();
      await page.evaluateOnNewDocument(() => { delete window.DecompressionStream; });
      const { pageUrl } = await import('./browser.mjs');
      await page.goto(pageUrl);
      await page.waitForFunction(() => document.getElementById('SummaryStatus').textContent !== '');
      assert.match(await page.$eval('#SummaryStatus', (s) => s.textContent), /^計算エンジンが動きません。.*Safari 16\.4 以降/);
      assert.equal(await page.$eval('html', (h) => h.getAttribute('data-ready')), null);
    } finally {
      await engine.close();
    }
  });

  test('a German browser language reads and writes the comma', async () => {
    // Only Chromium lets a test set the browser language per page.
    const engine = await startEngine('chromium');
    try {
      const { openPage } = await import('./browser.mjs');
      const page = await openPage(engine.browser, { lang: 'de-DE' });
      // The worked example with Cr typed with the comma.
      const [age, height, weight, cr, cysc] = worked.inputs;
      await page.evaluate((values) => {
        for (const [id, v] of values) document.getElementById(id).value = v;
        document.getElementById('ComboBox_Sex').selectedIndex = 1;
      }, [['Edit_Age', age], ['Edit_Height', height], ['Edit_Weight', weight], ['Edit_Cr', cr.replace('.', ',')], ['Edit_CysC', cysc]]);
      await page.click('#Button_Hantei');
      // Cys-C typed with a point is unreadable under the comma.
      assert.deepEqual(await page.$$eval(resultIds.map((id) => '#' + id).join(','), (b) => b.map((x) => x.value)),
        worked.male.map((t, i) => (i === 10 ? '' : t.replace('.', ','))));
    } finally {
      await engine.close();
    }
  });
});
