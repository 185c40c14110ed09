// The course section (経過): dated visits typed or pasted from Excel, run as one patient's table
// of visits through the batch library (web/CourseAdapter.cpp), which owns every rule: the
// eGFRs, CourseDays, CourseChange, CourseFlags, the slope and 急速な低下. This script only hands
// over the visits' texts and shows the answer's fields: a table, a chart drawn here as SVG, and a
// printable one-page report.
if (typeof document !== 'undefined') {
  (function () {
    'use strict';
    var $ = function (id) { return document.getElementById(id); };
    var section = $('Course');
    if (!section) return;
    var body = $('CourseVisits').tBodies[0];
    var status = $('CourseStatus');
    var report = $('CourseReport');
    // The visit grid's columns, in the order pasted rows give them: date, Cr, Cys-C, age.
    var columns = [
      { key: 'date', label: '日付', mode: 'text' },
      { key: 'cr', label: 'Cr', mode: 'decimal' },
      { key: 'cysc', label: 'Cys-C', mode: 'decimal' },
      { key: 'age', label: '年齢', mode: 'decimal' },
    ];
    var pointerType = '';
    document.addEventListener('pointerdown', function (e) { pointerType = e.pointerType; }, true);
    var coarse = window.matchMedia('(pointer: coarse)');

    function element(tag, attributes, text) {
      var el = document.createElement(tag);
      Object.keys(attributes || {}).forEach(function (name) { el.setAttribute(name, attributes[name]); });
      if (text !== undefined) el.textContent = text;
      return el;
    }

    // ---- The visit grid --------------------------------------------------------------------
    function rows() { return Array.prototype.slice.call(body.rows); }
    function cellsOf(row) { return Array.prototype.slice.call(row.querySelectorAll('input')); }
    function renumber() {
      rows().forEach(function (row, i) {
        row.cells[0].textContent = String(i + 1);
        cellsOf(row).forEach(function (box, c) { box.setAttribute('aria-label', (i + 1) + '回目の' + columns[c].label); });
        row.querySelector('button').setAttribute('aria-label', (i + 1) + '回目の受診を削除');
      });
    }
    function addRow(values) {
      var row = element('tr');
      row.appendChild(element('th', { scope: 'row' }));
      columns.forEach(function (column, c) {
        var box = element('input', { type: 'text', class: 'course-' + column.key, inputmode: column.mode,
          autocomplete: 'off', spellcheck: 'false' });
        box.value = values && values[c] !== undefined ? values[c] : '';
        var cell = element('td');
        cell.appendChild(box);
        row.appendChild(cell);
      });
      var remove = element('button', { type: 'button', class: 'course-remove' }, '×');
      var cell = element('td');
      cell.appendChild(remove);
      row.appendChild(cell);
      body.appendChild(row);
      renumber();
      return row;
    }
    function isEmpty(row) { return cellsOf(row).every(function (box) { return box.value.trim() === ''; }); }
    function resetGrid() {
      body.textContent = '';
      for (var i = 0; i < 3; ++i) addRow();
    }

    body.addEventListener('click', function (e) {
      var remove = e.target.closest('.course-remove');
      if (!remove) return;
      var row = remove.closest('tr');
      var index = rows().indexOf(row);
      row.remove();
      if (body.rows.length === 0) addRow();
      renumber();
      // The focus goes to the row that took its place (or the one before): never lost.
      var next = body.rows[Math.min(index, body.rows.length - 1)];
      if (e.detail === 0 || pointerType === 'mouse') cellsOf(next)[0].focus();
    });
    // Enter moves along the row, then to the next row's date; from the last box, to 計算.
    body.addEventListener('keydown', function (e) {
      if (e.key !== 'Enter' || e.isComposing || e.keyCode === 229 || e.target.tagName !== 'INPUT') return;
      e.preventDefault();
      var boxes = Array.prototype.slice.call(body.querySelectorAll('input'));
      var next = boxes[boxes.indexOf(e.target) + 1];
      if (next) { next.focus(); next.select(); } else $('CourseRun').focus();
    });

    // Pasted rows: lines of date<TAB>Cr[<TAB>Cys-C[<TAB>age]], as Excel copies a block of cells.
    // A first line whose Cr cell holds no digit is a header row and is passed over.
    function pastedLines(text) {
      var lines = text.replace(/\r\n?/g, '\n').split('\n')
        .filter(function (line) { return line.trim() !== ''; })
        .map(function (line) { return line.split('\t').map(function (cell) { return cell.trim(); }); });
      if (lines.length > 0 && !/[0-9０-９]/.test(lines[0][1] || '')) lines.shift();
      return lines;
    }
    // Fills the grid from `startRow`, `startColumn` on, adding rows as needed; returns the count.
    function fillFrom(lines, startRow, startColumn) {
      lines.forEach(function (cells, i) {
        var row = body.rows[startRow + i] || addRow();
        var boxes = cellsOf(row);
        cells.forEach(function (cell, c) {
          if (startColumn + c < boxes.length) boxes[startColumn + c].value = cell;
        });
      });
      return lines.length;
    }
    // Pasted below the last visit typed, into the empty rows first.
    function importLines(lines) {
      var all = rows();
      var start = all.length;
      while (start > 0 && isEmpty(all[start - 1])) --start;
      var count = fillFrom(lines, start, 0);
      status.textContent = count > 0 ? count + ' 回分の受診を取り込みました。' : '取り込める行がありません。';
      return count;
    }
    $('CoursePaste').addEventListener('paste', function (e) {
      var text = e.clipboardData && e.clipboardData.getData('text/plain');
      if (!text) return;  // the textarea takes it; the button imports it
      e.preventDefault();
      importLines(pastedLines(text));
    });
    $('CourseImport').addEventListener('click', function () {
      var paste = $('CoursePaste');
      if (importLines(pastedLines(paste.value)) > 0) paste.value = '';
    });
    // A block pasted into a box of the grid fills the grid from that box, as in a spreadsheet.
    body.addEventListener('paste', function (e) {
      var text = e.clipboardData && e.clipboardData.getData('text/plain');
      if (!text || !/[\t\n\r]/.test(text.replace(/[\r\n]+$/, '')) || e.target.tagName !== 'INPUT') return;
      e.preventDefault();
      var row = e.target.closest('tr');
      var count = fillFrom(pastedLines(text), rows().indexOf(row), cellsOf(row).indexOf(e.target));
      status.textContent = count + ' 回分の受診を取り込みました。';
    });
    $('CourseAdd').addEventListener('click', function (e) {
      var row = addRow();
      if (e.detail === 0 || pointerType === 'mouse') cellsOf(row)[0].focus();
    });

    // ---- The batch library's answer ---------------------------------------------------------
    // The main section's inputs, as typed: the patient all visits belong to.
    function patient() {
      var sex = $('ComboBox_Sex');
      return {
        age: $('Edit_Age').value, height: $('Edit_Height').value, weight: $('Edit_Weight').value,
        sexCell: sex.selectedIndex === 1 || sex.selectedIndex === 2 ? String(sex.selectedIndex) : '',
        sexText: sex.selectedIndex > 0 ? sex.options[sex.selectedIndex].text : '',
      };
    }
    // The answer (web/CourseAdapter.cpp): code, diagnostics, visits (one per visit in order, each
    // with `text` and `value` by column name) and patient (`text` and `value`, or null).
    function runCourse(who, visits) {
      var separator = window.tovalix ? window.tovalix.separator() : '.';
      visits.forEach(function (v) {
        ccall('tovalix_course_add', null, ['string', 'string', 'string', 'string', 'string', 'string', 'string'],
          [v.date, v.age !== '' ? v.age : who.age, who.sexCell, who.height, who.weight, v.cr, v.cysc]);
      });
      var answer = JSON.parse(UTF8ToString(ccall('tovalix_course_run', 'number', ['string'], [separator])));
      _tovalix_course_release();
      answer.diagnostics = answer.diagnostics.trim();
      answer.separator = separator;
      return answer;
    }
    // The course's thresholds and flag texts, from the engine (CourseAdapter.cpp): every text
    // here that names a rule takes its numbers from these.
    function courseRules(separator) {
      return tovalixFields(UTF8ToString(ccall('tovalix_course_rules', 'number', ['string'], [separator])));
    }
    function sourcesText(r) {
      return 'フラグ：' + r['flag:0'] + '（' + r.windowDays + '日以内の受診から' + r.promptFall +
        '%以上の低下。日本腎臓学会 腎臓専門医への紹介基準：速やかに紹介。その受診から後の紹介は「' + r.referral +
        '」）／' + r['flag:1'] + '（KDIGO 2024：検査のばらつきを超える変化）／' + r['flag:2'] +
        '（G区分の低下と初回から' + r.certainDrop + '%以上の低下。KDIGO 2012）／' + r.decline30 + '%・' + r.decline40 +
        '%低下（確認済み）（初回からの低下に初めて達した受診から' + r.confirmDays +
        '日以上後も、間の受診を含めて低下したまま。DAPA-CKD〈Heerspink ら、N Engl J Med 2020〉の確認の定義。臨床評価ガイドライン、doi 10.1007/s10157-018-1615-x）。' +
        '傾き：eGFRcreat の最小二乗法による1年あたりの変化（' + r.slopeVisits + '回以上、' + r.slopeSpanDays +
        '日以上の受診。NICE NG203）。' + r['flag:5'] + '：傾きが −' + r.rapidSlope +
        ' ml/分/1.73m²/年 より低下し、受診が' + r.rapidSpanDays +
        '日以上にわたるとき（KDIGO 2012：持続する低下）。eGFRcys の経過にはフラグを付けません。';
    }

    // ---- Showing it ---------------------------------------------------------------------------
    function fillPatient(who) {
      var parts = [];
      parts.push('年齢 ' + (who.age.trim() || '—') + ' 歳');
      parts.push('性別 ' + (who.sexText || '—'));
      parts.push('身長 ' + (who.height.trim() || '—') + ' cm');
      parts.push('体重 ' + (who.weight.trim() || '—') + ' kg');
      $('CoursePatient').textContent = '計算に使った入力：' + parts.join('、') + '（受診ごとの年齢があればその年齢）';
    }
    function definition(list, term, value, id) {
      list.appendChild(element('dt', {}, term));
      var dd = element('dd', id ? { id: id } : {}, value);
      list.appendChild(dd);
      return dd;
    }
    function fillSummary(patient, shownVisits, visitCount, rules) {
      var list = $('CourseSummary');
      list.textContent = '';
      if (!patient) {
        definition(list, '受診', visitCount + ' 回（日付の読める受診がありません）');
        return { slope: '', rapid: null };
      }
      var summary = patient.text;
      // Judged only from a slope over long enough a span (the engine's rule, and its span).
      var span = patient.value.egfrSpanDays;
      var rapid = patient.value.slope === null || span < Number(rules.rapidSpanDays) ? null : patient.value.rapidDecline;
      definition(list, '受診', summary.visits + ' 回（' + summary.first_date + ' ～ ' + summary.last_date +
        '、' + summary.span_days + ' 日）');
      definition(list, 'eGFRcreat', summary.eGFR3_first === ''
        ? '—'
        : summary.eGFR3_first + '（' + summary.GCategory_first + '）→ ' + summary.eGFR3_last + '（' +
          summary.GCategory_last + '）、初回から ' + summary.change + '%');
      definition(list, '傾き', summary.slope === ''
        ? '—（' + rules.slopeVisits + '回以上、' + rules.slopeSpanDays + '日以上にわたる受診が必要です）'
        : summary.slope + ' ml/分/1.73m²/年', 'CourseSlope');
      var rapidText = summary.slope === '' ? '判定できません（傾きがありません）'
        : rapid === null ? '判定できません（' + rules.rapidSpanDays + '日以上にわたる受診が必要です。いまは ' + span + ' 日）'
        : rapid ? 'あり（傾きが −' + rules.rapidSlope + ' より低下）' : 'なし';
      definition(list, rules['flag:5'], rapidText, 'CourseRapid').setAttribute('data-rapid', String(rapid));
      var visitFlags = patient.value.visitFlags;
      definition(list, '経過中のフラグ', visitFlags.length > 0 ? visitFlags.join('、') : 'なし', 'CourseFlagsAll');
      // The referral the course calls for: the last visit's, from the fall within 3 months on.
      var referred = shownVisits.filter(function (item) { return item.record.Referral === rules.referral; });
      definition(list, '紹介', referred.length > 0
        ? rules.referral + '（' + referred[0].n + '回目の受診から）'
        : rules['flag:0'] + 'の受診はありません（紹介基準の表は、尿検査とともに上の「計算・判定実行」で判定します）', 'CourseReferral');
      return { slope: summary.slope, rapid: rapid };
    }
    // Visits in time order (undated ones last), each with its number and date as typed.
    function ordered(visits, typed) {
      return visits.map(function (v, i) { return { n: i + 1, date: typed[i].date, record: v.text, value: v.value, days: v.value.CourseDays }; })
        .sort(function (a, b) {
          if (a.days === null || b.days === null) return (a.days === null) - (b.days === null) || a.n - b.n;
          return a.days - b.days || a.n - b.n;
        });
    }
    function fillTable(list) {
      var tbody = $('CourseTable').tBodies[0];
      tbody.textContent = '';
      list.forEach(function (item) {
        var v = item.record;
        var row = element('tr', v.CourseFlags ? { class: 'flagged' } : {});
        row.appendChild(element('th', { scope: 'row' }, String(item.n)));
        [item.date, v.CourseDays, v.eGFR3, v.GCategory3, v.CourseChange === '' ? '' : v.CourseChange + '%',
          v.eGFR4, v.GCategory4].forEach(function (text) { row.appendChild(element('td', {}, text)); });
        var flags = element('td', { class: 'course-flags' });
        if (v.CourseFlags) {
          flags.appendChild(element('span', { class: 'mark', 'aria-hidden': 'true' }, '▼'));
          flags.appendChild(document.createTextNode(v.CourseFlags));
        }
        row.appendChild(flags);
        row.appendChild(element('td', { class: 'course-referral' }, v.Referral));
        row.appendChild(element('td', { class: 'course-notes' }, [v.error, v.warning].filter(Boolean).join('; ')));
        tbody.appendChild(row);
      });
    }

    // The chart: eGFRcreat and eGFRcys against the days of the course, over the G categories.
    var svgNs = 'http://www.w3.org/2000/svg';
    function svg(tag, attributes, text) {
      var el = document.createElementNS(svgNs, tag);
      Object.keys(attributes || {}).forEach(function (name) { el.setAttribute(name, attributes[name]); });
      if (text !== undefined) el.textContent = text;
      return el;
    }
    // The G categories' ranges (KDIGO 2012), for the chart's background only: each visit's own
    // category is the batch library's.
    var bands = [
      { name: 'G1', low: 90 }, { name: 'G2', low: 60 }, { name: 'G3a', low: 45 },
      { name: 'G3b', low: 30 }, { name: 'G4', low: 15 }, { name: 'G5', low: 0 },
    ];
    // Dates from the course's day numbers (days since 1970-01-01).
    function dayText(firstDay, days) {
      var d = new Date((firstDay + days) * 86400000);
      return d.getUTCFullYear() + '/' + (d.getUTCMonth() + 1) + '/' + d.getUTCDate();
    }
    // Ticks on the first of a month, every 1, 2, 3, 6, 12 or 24 months, at most six of them.
    function monthTicks(firstDay, span) {
      var start = firstDay * 86400000, first = new Date(start);
      var steps = [1, 2, 3, 6, 12, 24, 60];
      var step = steps.find(function (s) { return span / (30.44 * s) <= 6; }) || 120;
      var ticks = [];
      for (var m = first.getUTCMonth() + 1; ; ++m) {
        var when = Date.UTC(first.getUTCFullYear(), m, 1);
        var days = Math.round((when - start) / 86400000);
        if (days > span) break;
        var date = new Date(when);
        if ((date.getUTCFullYear() * 12 + date.getUTCMonth()) % step !== 0) continue;
        ticks.push({ days: days, text: step >= 12 ? String(date.getUTCFullYear())
          : date.getUTCFullYear() + '/' + (date.getUTCMonth() + 1) });
      }
      return ticks;
    }
    function drawChart(list, patient, slopeLine) {
      var figure = $('CourseChart');
      var old = figure.querySelector('svg');
      if (old) old.remove();
      var width = 640, height = 280, left = 44, right = 40, top = 12, bottom = 34;
      var plotted = list.filter(function (item) { return item.days !== null; }).map(function (item) {
        return { n: item.n, days: item.days, creat: item.value.eGFR3, cys: item.value.eGFR4,
          flags: item.record.CourseFlags, date: item.date };
      });
      var span = plotted.length > 0 ? plotted[plotted.length - 1].days : 0;
      var highest = 0;
      plotted.forEach(function (p) { highest = Math.max(highest, p.creat || 0, p.cys || 0); });
      var ceiling = Math.max(120, Math.ceil((highest + 5) / 30) * 30);
      var x = function (days) {
        return span > 0 ? left + (width - left - right) * days / span : left + (width - left - right) / 2;
      };
      var y = function (value) { return top + (height - top - bottom) * (1 - Math.min(value, ceiling) / ceiling); };

      var creatCount = plotted.filter(function (p) { return p.creat !== null; }).length;
      var cysCount = plotted.filter(function (p) { return p.cys !== null; }).length;
      var flagged = plotted.filter(function (p) { return p.flags; });
      var label = 'eGFRの経過のグラフ：eGFRcreat ' + creatCount + ' 点、eGFRcys ' + cysCount + ' 点' +
        (flagged.length > 0 ? '、フラグのある受診 ' + flagged.map(function (p) { return p.n + '回目'; }).join('・') : '') +
        (slopeLine ? '。' + slopeLine : '') + '。値は下の表にあります。';
      var chart = svg('svg', { viewBox: '0 0 ' + width + ' ' + height, role: 'img', 'aria-label': label,
        preserveAspectRatio: 'xMidYMid meet' });
      chart.appendChild(svg('title', {}, label));

      var background = svg('g', { class: 'bands' });
      var upper = ceiling;
      bands.forEach(function (band) {
        background.appendChild(svg('rect', { class: 'band band-' + band.name, x: left, y: y(upper),
          width: width - left - right, height: y(band.low) - y(upper) }));
        background.appendChild(svg('text', { class: 'band-label', x: width - right + 4, y: (y(band.low) + y(upper)) / 2 + 4 },
          band.name));
        if (band.low > 0) {
          background.appendChild(svg('line', { class: 'grid', x1: left, x2: width - right, y1: y(band.low), y2: y(band.low) }));
          background.appendChild(svg('text', { class: 'axis-label', x: left - 4, y: y(band.low) + 4, 'text-anchor': 'end' },
            String(band.low)));
        }
        upper = band.low;
      });
      background.appendChild(svg('text', { class: 'axis-label', x: left - 4, y: y(0) + 4, 'text-anchor': 'end' }, '0'));
      chart.appendChild(background);
      var axes = svg('g', { class: 'axes' });
      axes.appendChild(svg('line', { x1: left, x2: width - right, y1: y(0), y2: y(0) }));
      axes.appendChild(svg('line', { x1: left, x2: left, y1: top, y2: y(0) }));
      if (patient && plotted.length > 0) {
        var firstDay = patient.value.firstDay;
        var ticks = span > 0 ? monthTicks(firstDay, span) : [];
        var placed = [];
        ticks.forEach(function (tick) {
          axes.appendChild(svg('line', { x1: x(tick.days), x2: x(tick.days), y1: y(0), y2: y(0) + 4 }));
          placed.push(tick);
        });
        // The first and last visits' dates at the ends, ticks too close to them left unlabelled.
        var ends = [{ days: 0, text: dayText(firstDay, 0) }];
        if (span > 0) ends.push({ days: span, text: dayText(firstDay, span) });
        var minGap = 60 * span / (width - left - right);
        placed.filter(function (t) { return ends.every(function (e) { return Math.abs(e.days - t.days) >= minGap; }); })
          .concat(ends).forEach(function (tick, i, all) {
            var anchor = span > 0 && tick === ends[0] ? 'start' : span > 0 && tick === ends[1] ? 'end' : 'middle';
            axes.appendChild(svg('text', { class: 'axis-label', x: x(tick.days), y: y(0) + 16, 'text-anchor': anchor }, tick.text));
          });
      }
      axes.appendChild(svg('text', { class: 'axis-label', x: 4, y: top + 4, 'text-anchor': 'start',
        transform: 'rotate(90 4 ' + (top + 4) + ')' }, 'ml/分/1.73m²'));
      chart.appendChild(axes);

      function series(key, cls, shape) {
        var points = plotted.filter(function (p) { return p[key] !== null; });
        var g = svg('g', { class: 'series ' + cls });
        if (points.length > 1) {
          g.appendChild(svg('polyline', { points: points.map(function (p) { return x(p.days) + ',' + y(p[key]); }).join(' ') }));
        }
        points.forEach(function (p) {
          var mark = shape === 'circle'
            ? svg('circle', { cx: x(p.days), cy: y(p[key]), r: 4 })
            : svg('rect', { x: x(p.days) - 4, y: y(p[key]) - 4, width: 8, height: 8 });
          g.appendChild(mark);
        });
        chart.appendChild(g);
      }
      series('cys', 'cys', 'square');
      series('creat', 'creat', 'circle');

      // The flags: a red triangle above the visit's eGFRcreat with its number, as in the table.
      var marks = svg('g', { class: 'flags' });
      flagged.forEach(function (p) {
        var value = p.creat !== null ? p.creat : 0;
        var cx = x(p.days), cy = y(value) - 9;
        var mark = svg('g', { class: 'flag', 'data-visit': String(p.n) });
        mark.appendChild(svg('path', { d: 'M' + (cx - 6) + ' ' + (cy - 9) + 'h12l-6 9z' }));
        // The number on the triangle's right, or its left near the G labels at the right edge.
        var nearEdge = cx > width - right - 24;
        mark.appendChild(svg('text', { x: nearEdge ? cx - 8 : cx + 8, y: cy - 2, 'text-anchor': nearEdge ? 'end' : 'start' },
          String(p.n)));
        mark.appendChild(svg('title', {}, p.n + '回目（' + p.date + '）：' + p.flags));
        marks.appendChild(mark);
      });
      chart.appendChild(marks);
      figure.insertBefore(chart, figure.firstChild);
    }

    function calculate(touch) {
      var visits = rows().filter(function (row) { return !isEmpty(row); }).map(function (row) {
        var boxes = cellsOf(row);
        return { date: boxes[0].value.trim(), cr: boxes[1].value.trim(), cysc: boxes[2].value.trim(), age: boxes[3].value.trim() };
      });
      if (visits.length === 0) {
        report.hidden = true;
        $('CoursePrint').disabled = true;
        status.textContent = '受診の日付と Cr を入力するか、Excel から貼り付けてください。';
        return;
      }
      var who = patient();
      var answer = runCourse(who, visits);
      if (answer.code !== 0) {
        report.hidden = true;
        $('CoursePrint').disabled = true;
        status.textContent = '経過を計算できませんでした：' + answer.diagnostics;
        return;
      }
      var list = ordered(answer.visits, visits);
      var rules = courseRules(answer.separator);
      fillPatient(who);
      var shown = fillSummary(answer.patient, list, visits.length, rules);
      $('CourseSources').textContent = sourcesText(rules);
      var slopeLine = shown.slope === '' ? '' : '傾き ' + shown.slope + ' ml/分/1.73m²/年' + (shown.rapid ? '（' + rules['flag:5'] + '）' : '');
      fillTable(list);
      drawChart(list, answer.patient, slopeLine);
      report.hidden = false;
      report.setAttribute('data-size', list.length > 40 ? 'many' : list.length > 20 ? 'more' : '');
      $('CoursePrint').disabled = false;
      var problems = answer.visits.filter(function (v) { return v.text.error || v.text.warning; }).length;
      status.textContent = visits.length + ' 回の受診を計算しました。' + (slopeLine ? slopeLine + '。' : '') +
        (problems > 0 ? '注意のある受診が ' + problems + ' 回あります（表の「注意」）。' : '');
      report.scrollIntoView({ block: touch ? 'start' : 'nearest' });
    }
    $('CourseRun').addEventListener('click', function (e) {
      var touch = e.detail > 0 && (pointerType === 'touch' || pointerType === 'pen' || coarse.matches);
      // By touch the focus leaves the text boxes, so the on-screen keyboard goes down.
      if (touch) this.focus({ preventScroll: true });
      tovalixWhenReady(function () { calculate(touch); });
    });
    $('CourseClear').addEventListener('click', function () {
      resetGrid();
      $('CoursePaste').value = '';
      report.hidden = true;
      $('CoursePrint').disabled = true;
      status.textContent = '';
    });

    // The report alone on the page while it prints; the page's own print otherwise.
    var root = document.documentElement;
    $('CoursePrint').addEventListener('click', function () {
      root.classList.add('course-print');
      window.print();
    });
    window.addEventListener('afterprint', function () { root.classList.remove('course-print'); });

    resetGrid();
  })();
}
