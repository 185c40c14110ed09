// The course section (経過) in every browser engine: visits typed from the keyboard and pasted
// from Excel, the batch library's course columns and summary shown, the chart with its G
// categories and flags, the one-page report, touch, and axe-core.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { root } from './browser.mjs';
import { engineNames, missing, startEngine } from './engines.mjs';

// A man of 60, 170 cm, 65 kg (the worked example: Cr 0.9 gives eGFRcreat 67.2, Cys-C 0.8 gives
// eGFRcys 94.6). His creatinine rises: a 30 % fall within 3 months at the second visit (a prompt
// referral from there on), a 30 % decline confirmed at the third (92 days later), 40 % by the
// last, and a slope far below -5 a year, which is a rapid decline once the visits span a year.
const patient = ['60', '170', '65'];
const typed = [['2024/1/10', '0.9', '0.8'], ['2024/3/1', '1.3', '1.1'], ['2024/6/1', '1.35', '']];
// As Excel copies a block: a header row, tabs, CRLF; the last visit with its own age, undated.
const pasted = '日付\tCr\tCys-C\t年齢\r\nR6.9.2\t1.5\t1.2\t\r\n2025-01-10\t1.6\t\t61\r\n2025/13/1\t1.6\t\t\r\n';
// The table as the page shows it: 回, 日付, 日数, eGFRcreat, G, 初回から, eGFRcys, G, フラグ, 紹介.
const referral = '紹介（3か月以内に30%以上低下）';
const expected = [
  ['1', '2024/1/10', '0', '67.2', 'G2', '0.0%', '94.6', 'G1', '', ''],
  ['2', '2024/3/1', '51', '45.0', 'G3b', '-33.1%', '66.2', 'G2', '▼3か月以内に30%以上低下; 前回から20%超の変化; 確実な低下', referral],
  ['3', '2024/6/1', '143', '43.1', 'G3b', '-35.8%', '', '', '▼確実な低下; 30%低下（確認済み）', referral],
  ['4', 'R6.9.2', '236', '38.4', 'G3b', '-42.8%', '59.9', 'G3a', '▼確実な低下; 30%低下（確認済み）', referral],
  ['5', '2025-01-10', '366', '35.7', 'G3b', '-47.0%', '', '', '▼確実な低下; 30%低下（確認済み）; 40%低下（確認済み）', referral],
  // Undated: its eGFRs (at 60 years, where the visit before was calculated at 61), no course.
  ['6', '2025/13/1', '', '35.8', 'G3b', '', '', '', '', ''],
];

const setPatient = (tab) => tab.eval((values) => {
  ['Edit_Age', 'Edit_Height', 'Edit_Weight'].forEach((id, i) => { document.getElementById(id).value = values[i]; });
  document.getElementById('ComboBox_Sex').selectedIndex = 1;
}, patient);
const shownTable = (tab) => tab.eval(() => [...document.querySelectorAll('#CourseTable tbody tr')]
  .map((row) => [...row.cells].slice(0, 10).map((cell) => cell.textContent)));
const notes = (tab) => tab.eval(() => [...document.querySelectorAll('#CourseTable td.course-notes')].map((c) => c.textContent));
const grid = (tab) => tab.eval(() => [...document.querySelectorAll('#CourseVisits tbody tr')]
  .map((row) => [...row.querySelectorAll('input')].map((box) => box.value)));
const chart = (tab) => tab.eval(() => {
  const svg = document.querySelector('#CourseChart svg');
  return svg && {
    label: svg.getAttribute('aria-label'),
    bands: [...svg.querySelectorAll('.band-label')].map((t) => t.textContent),
    creat: svg.querySelectorAll('.creat circle').length,
    cys: svg.querySelectorAll('.cys rect').length,
    flags: [...svg.querySelectorAll('.flag')].map((g) => g.dataset.visit),
    // The time axis: month ticks, then the first and last visits' dates.
    axis: [...svg.querySelectorAll('.axes text.axis-label')].map((t) => t.textContent),
    // Each flag sits above its visit's eGFRcreat point.
    aligned: [...svg.querySelectorAll('.flag')].every((g) => {
      const mark = g.querySelector('path').getBBox();
      return [...svg.querySelectorAll('.creat circle')].some((c) =>
        Math.abs(Number(c.getAttribute('cx')) - (mark.x + mark.width / 2)) < 0.5 && Number(c.getAttribute('cy')) > mark.y);
    }),
  };
});
const summary = (tab) => tab.eval(() => ({
  slope: document.getElementById('CourseSlope').textContent,
  rapid: document.getElementById('CourseRapid').textContent,
  referral: document.getElementById('CourseReferral').textContent,
  status: document.getElementById('CourseStatus').textContent,
}));

// A paste as the browser hands it to the page. Firefox gives a script-made paste event an empty
// clipboard (only a real paste carries data), so there the text goes into the paste box and its
// button imports it, through the same reading; a paste into the grid cannot be made there (null).
async function pasteInto(tab, selector, text) {
  const taken = await tab.eval((sel, t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
    document.querySelector(sel).dispatchEvent(event);
    return event.defaultPrevented;
  }, selector, text);
  if (taken || tab.engine.name !== 'firefox') return taken;
  if (selector !== '#CoursePaste') return null;
  await tab.eval((t) => { document.getElementById('CoursePaste').value = t; }, text);
  await clickOn(tab, '#CourseImport');
  return tab.eval(() => document.getElementById('CoursePaste').value === '');
}

function pdfPages(pdf) {
  let text = pdf.toString('latin1');
  for (const m of text.matchAll(/stream\r?\n([\s\S]*?)endstream/g)) {
    try { text += inflateSync(Buffer.from(m[1], 'latin1')).toString('latin1'); } catch { /* not deflated */ }
  }
  return (text.match(/\/Type\s*\/Page(?![s\w])/g) ?? []).length;
}

// WebDriver's click needs the control on screen: scrolled to it first, as a user would.
async function clickOn(tab, selector) {
  await tab.eval((sel) => document.querySelector(sel).scrollIntoView({ block: 'center' }), selector);
  await tab.click(selector);
}

// Types the visits from the keyboard: Enter moves along the grid (date, Cr, Cys-C, age).
async function typeVisits(tab) {
  await clickOn(tab, '#CourseVisits tbody tr:first-child .course-date');
  for (const [date, cr, cysc] of typed) {
    for (const text of [date, cr, cysc, '']) {
      if (text) await tab.type(text);
      await tab.press('Enter');
    }
  }
}

const only = process.env.TOVALIX_ENGINE;
for (const name of only ? [only] : engineNames) {
  const absent = missing(name);
  describe(`${name}: 経過`, { skip: absent.length > 0 && `not installed: ${absent.join(', ')}` }, () => {
    let engine;
    before(async () => { engine = await startEngine(name); });
    after(async () => { await engine?.close(); });

    test('visits typed, then pasted from Excel: the course columns, the summary and the chart with its flags', async () => {
      const tab = await engine.open();
      await setPatient(tab);
      await typeVisits(tab);
      assert.equal(await tab.eval(() => document.activeElement.id), 'CourseRun', 'Enter from the last box reaches 経過を計算');
      await tab.press('Enter');
      assert.deepEqual(await shownTable(tab), expected.slice(0, 3));
      // 143 days: a slope, but no rapid decline judged.
      assert.deepEqual(await summary(tab), { slope: '-55.0 ml/分/1.73m²/年',
        rapid: '判定できません（365日以上にわたる受診が必要です。いまは 143 日）', referral: `${referral}（2回目の受診から）`,
        status: '3 回の受診を計算しました。傾き -55.0 ml/分/1.73m²/年。' });
      const sources = await tab.eval(() => document.getElementById('CourseSources').textContent);
      for (const rule of ['92日以内', '28日以上後', '3回以上、90日以上', '−5.0', '365日以上', `「${referral}」`])
        assert.ok(sources.includes(rule), `the sources name ${rule}: ${sources}`);

      // The paste lands in the grid below the typed visits (the header row passed over).
      assert.equal(await pasteInto(tab, '#CoursePaste', pasted), true);
      assert.deepEqual(await grid(tab), [...typed.map((v) => [...v, '']),
        ['R6.9.2', '1.5', '1.2', ''], ['2025-01-10', '1.6', '', '61'], ['2025/13/1', '1.6', '', '']]);
      await clickOn(tab, '#CourseRun');
      assert.deepEqual(await shownTable(tab), expected);
      const rowNotes = await notes(tab);
      assert.match(rowNotes[5], /日付/, 'the unreadable date is named');
      assert.deepEqual(await summary(tab), { slope: '-25.2 ml/分/1.73m²/年', rapid: 'あり（傾きが −5.0 より低下）',
        referral: `${referral}（2回目の受診から）`, status: '6 回の受診を計算しました。傾き -25.2 ml/分/1.73m²/年（急速な低下）。注意のある受診が 1 回あります（表の「注意」）。' });
      assert.deepEqual(await chart(tab), {
        label: 'eGFRの経過のグラフ：eGFRcreat 5 点、eGFRcys 3 点、フラグのある受診 2回目・3回目・4回目・5回目。傾き -25.2 ml/分/1.73m²/年（急速な低下）。値は下の表にあります。',
        bands: ['G1', 'G2', 'G3a', 'G3b', 'G4', 'G5'], creat: 5, cys: 3, flags: ['2', '3', '4', '5'], aligned: true,
        axis: ['2024/4', '2024/7', '2024/10', '2024/1/10', '2025/1/10', 'ml/分/1.73m²'],
      });

      // A block pasted into a box of the grid fills it from that box, as a spreadsheet does;
      // 経過を消去 starts again.
      await clickOn(tab, '#CourseClear');
      assert.deepEqual(await grid(tab), [['', '', '', ''], ['', '', '', ''], ['', '', '', '']]);
      if (await pasteInto(tab, '#CourseVisits tbody tr:nth-child(2) .course-cr', '0.9\t0.8\n1.0\t0.9\n') !== null)
        assert.deepEqual(await grid(tab), [['', '', '', ''], ['', '0.9', '0.8', ''], ['', '1.0', '0.9', '']]);
      // One dated visit: no slope, so 急速な低下 cannot be judged.
      await clickOn(tab, '#CourseVisits tbody tr:first-child .course-date');
      for (const text of typed[0]) { await tab.type(text); await tab.press('Tab'); }
      for (let i = 0; i < 2; ++i) {  // × by the keyboard: the focus goes to the row before
        await tab.eval(() => document.querySelector('#CourseVisits tbody tr:last-child .course-remove').focus());
        await tab.press('Enter');
      }
      assert.deepEqual(await tab.eval(() => [document.activeElement.getAttribute('aria-label'), document.querySelectorAll('#CourseVisits tbody tr').length]),
        ['1回目の日付', 1]);
      await clickOn(tab, '#CourseRun');
      assert.deepEqual(await shownTable(tab), [expected[0]]);
      assert.deepEqual(await summary(tab), { slope: '—（3回以上、90日以上にわたる受診が必要です）',
        rapid: '判定できません（傾きがありません）',
        referral: '3か月以内に30%以上低下の受診はありません（紹介基準の表は、尿検査とともに上の「計算・判定実行」で判定します）',
        status: '1 回の受診を計算しました。' });
      assert.deepEqual((await chart(tab)).flags, []);
      await tab.close();
    });

    test('by touch on a phone: the report comes into view, no text box focused, no sideways scrolling', async () => {
      const tab = await engine.open({ width: 390, height: 844, touch: true });
      await setPatient(tab);
      for (const [i, visit] of typed.entries()) {
        for (const [c, text] of visit.entries()) {
          if (!text) continue;
          await tab.tap(`#CourseVisits tbody tr:nth-child(${i + 1}) td:nth-child(${c + 2}) input`);
          await tab.type(text);
        }
      }
      await tab.tap('#CourseRun');
      assert.deepEqual(await shownTable(tab), expected.slice(0, 3));
      const view = await tab.eval(() => ({
        focus: document.activeElement.tagName,
        top: document.getElementById('CourseReport').getBoundingClientRect().top,
        height: innerHeight,
        scroll: document.documentElement.scrollWidth - document.documentElement.clientWidth,
      }));
      assert.notEqual(view.focus, 'INPUT');
      assert.ok(view.top >= -2 && view.top < view.height / 2, `the report starts at ${view.top} px`);
      assert.ok(view.scroll <= 0, `sideways scrolling by ${view.scroll} px`);
      await tab.close();
    });

    test('経過を印刷: the report alone on one A4 page; the page\'s own print leaves the course out', async (t) => {
      const tab = await engine.open();
      await setPatient(tab);
      await typeVisits(tab);
      await pasteInto(tab, '#CoursePaste', pasted);
      await clickOn(tab, '#CourseRun');
      // The print dialog is the browser's: the test stands in for it.
      await tab.eval(() => { window.print = () => { window.printed = true; }; });
      await clickOn(tab, '#CoursePrint');
      assert.deepEqual(await tab.eval(() => [window.printed, document.documentElement.classList.contains('course-print')]), [true, true]);
      const pdf = await tab.pdf();
      // Chromium's PDF fires afterprint as a print does: the report is printed, then the page
      // goes back to the screen's.
      await tab.eval(() => document.documentElement.classList.add('course-print'));
      if (!pdf) {
        t.skip(`${name}: WebKitWebDriver answers "Unknown command" to WebDriver's print`);
        await tab.close();
        return;
      }
      assert.equal(pdfPages(pdf), 1, 'one page');
      if (name === 'chromium') {
        await tab.page.emulateMediaType('print');
        const shown = () => tab.eval(() => Object.fromEntries(['ClientArea', 'Guideline', 'Batch', 'Course', 'CourseInput', 'CourseReport', 'CourseTable', 'PrintDate']
          .map((id) => [id, getComputedStyle(document.getElementById(id)).display !== 'none'])));
        assert.deepEqual(await shown(), { ClientArea: false, Guideline: false, Batch: false, Course: true, CourseInput: false,
          CourseReport: true, CourseTable: true, PrintDate: true });
        await tab.eval(() => window.dispatchEvent(new Event('afterprint')));
        const after = await shown();
        assert.deepEqual([after.ClientArea, after.Guideline, after.Course], [true, true, false]);
      }
      await tab.close();
    });

    test('no WCAG 2.1 A/AA violations (axe-core) with the course, its chart and its table shown', async () => {
      const tab = await engine.open();
      await tab.run(readFileSync(join(root, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8'));
      await setPatient(tab);
      await pasteInto(tab, '#CoursePaste', typed.map((v) => v.join('\t')).join('\n') + '\n' + pasted);
      await clickOn(tab, '#CourseRun');
      assert.equal((await chart(tab)).flags.length, 4);
      const violations = await tab.eval(async () => {
        const r = await axe.run(document.getElementById('Course'), { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } });
        return r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
      });
      assert.deepEqual(violations, []);
      await tab.close();
    });
  });
}
