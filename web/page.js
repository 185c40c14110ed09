// The calculator page and the CSV worker. This script runs inside the engine's script, once in
// the page and once in the worker started from the same text; tovalixStart runs when the
// engine is ready.

var tovalixReady = false;
var tovalixOnReady = [];

function tovalixStart() {
  tovalixReady = true;
  tovalixOnReady.splice(0).forEach(function (f) { f(); });
}

function tovalixWhenReady(f) { if (tovalixReady) f(); else tovalixOnReady.push(f); }

// A reply of the engine's (web/WebEntry.cpp, web/BatchAdapter.cpp) as an object: fields
// separated by U+001F, each a name and a text separated by U+001E. A name given more than once
// (the CSV report's examples) collects its texts in a list under name + 's'.
function tovalixFields(reply) {
  var fields = {};
  if (!reply) return fields;
  reply.split('\x1f').forEach(function (field) {
    var at = field.indexOf('\x1e');
    var name = field.slice(0, at), text = field.slice(at + 1);
    if (name in fields) (fields[name + 's'] = fields[name + 's'] || [fields[name]]).push(text);
    else fields[name] = text;
  });
  return fields;
}

// Texts in (the five inputs, then optionally uACR and uPCR) and the entries chosen in the cause,
// dipstick and haematuria lists (optional; 0 is the empty entry), the engine's reply out, by the
// names WebEntry.cpp gives: every result by its box's id, 'fault' when Calculate faulted,
// 'guidelineFault' when only the guideline indicators did, 'note:' and an input's id for the
// notes on it.
function tovalixCalculateTexts(texts, sexIndex, separator, lists) {
  lists = lists || [];
  return tovalixFields(UTF8ToString(ccall('tovalix_calculate', 'number',
    ['string', 'string', 'string', 'string', 'string', 'number', 'string', 'string', 'number',
      'number', 'number', 'string'],
    [texts[0], texts[1], texts[2], texts[3], texts[4], sexIndex, texts[5] || '', texts[6] || '',
      lists[0] || 0, lists[1] || 0, lists[2] || 0, separator])));
}

if (typeof document === 'undefined') {
  // The CSV worker: one whole file per message, progress while it is read.
  var tovalixLastProgress = 0;
  Module['tovalixProgress'] = function (done, total) {
    var now = Date.now();
    if (now - tovalixLastProgress < 50) return;
    tovalixLastProgress = now;
    postMessage({ progress: done / total });
  };
  onmessage = function (event) {
    // The first message: the page's compiled engine, or null and the engine's bytes.
    if ('module' in event.data) { Module['tovalixInstantiate'](event.data.module, event.data.bytes); return; }
    tovalixWhenReady(function () {
      var job = event.data;
      var input = new Uint8Array(job.bytes);
      var ptr = _malloc(Math.max(1, input.length));
      HEAPU8.set(input, ptr);
      var started = performance.now();
      var code = ccall('tovalix_batch_run', 'number', ['number', 'number', 'string', 'string', 'string'],
        [ptr, input.length, job.separator, job.name, job.equations || '']);
      _free(ptr);
      var out = _tovalix_batch_output();
      var output = HEAPU8.slice(out, out + _tovalix_batch_output_size());
      var diagnostics = UTF8ToString(_tovalix_batch_diagnostics());
      var rows = _tovalix_batch_rows();
      var report = UTF8ToString(_tovalix_batch_report());
      _tovalix_batch_release();
      postMessage({ done: true, code: code, output: output.buffer, diagnostics: diagnostics,
        rows: rows, report: report, milliseconds: performance.now() - started }, [output.buffer]);
    });
  };
} else {
  (function () {
    'use strict';
    var $ = function (id) { return document.getElementById(id); };
    var sex = $('ComboBox_Sex');

    // The decimal separator: the browser language's decimal sign, by the engine's own rule (its
    // only character, or "." for anything else). Read again when the language changes. The
    // browser's first number format loads its locale data (50 to 150 ms in Chromium), so it is
    // read when a Calculate or a table first needs it, not while the page opens.
    var separator = null;
    function currentSeparator() {
      if (separator === null) readSeparator();
      return separator;
    }
    function readSeparator() {
      var setting = '';
      try {
        var part = new Intl.NumberFormat(navigator.language).formatToParts(1.5)
          .find(function (p) { return p.type === 'decimal'; });
        if (part) setting = part.value;
      } catch (e) { /* an unknown language: the rule's fallback */ }
      separator = UTF8ToString(ccall('tovalix_separator', 'number', ['string'], [setting]));
    }
    window.addEventListener('languagechange', function () { tovalixWhenReady(readSeparator); });

    // Keyboard focus selects the whole text, so typing replaces it; a click places the caret.
    var pointerFocus = false, pointerType = '';
    document.addEventListener('pointerdown', function (e) {
      pointerFocus = true;
      pointerType = e.pointerType;
    }, true);
    document.addEventListener('pointerup', function () { pointerFocus = false; }, true);
    document.querySelectorAll('#ClientArea input, #Guideline input').forEach(function (box) {
      box.addEventListener('focus', function () { if (!pointerFocus) box.select(); });
    });
    function activate(control) {
      pointerFocus = false;
      control.focus();
      if (control.select) control.select();
    }

    // The window's boxes come from its design (ui/MainFormUnit.ui) in the design's order, which
    // is the order of the engine's texts in; the guideline inputs from the page's description
    // (web/guideline.json). Results are filled by name, so any box or summary field the engine
    // names gets its text.
    function idsOf(selector) {
      return Array.prototype.map.call(document.querySelectorAll(selector), function (box) {
        return box.id;
      });
    }
    var inputIds = idsOf('#ClientArea > .row input.in');
    var ratioIds = ['Edit_UACR', 'Edit_UPCR'];
    // The guideline lists, sent as the entry chosen: the engine maps it to its own value.
    var listIds = ['ComboBox_Cause', 'ComboBox_Dipstick', 'ComboBox_Hematuria'];
    var resultBoxes = document.querySelectorAll('#ClientArea input.out, #Guideline input.out');
    var windowResultIds = idsOf('#ClientArea input.out');
    var summary = $('Summary'), main = document.querySelector('main');

    // Enter moves along the chain the design gives (the guideline inputs have their own,
    // ending on the Calculate button too); on the Calculate button Enter presses it.
    document.querySelectorAll('[data-enter-next]').forEach(function (box) {
      box.addEventListener('keydown', function (e) {
        if (e.key !== 'Enter' || e.isComposing || e.keyCode === 229) return;
        e.preventDefault();
        activate($(box.dataset.enterNext));
      });
    });
    $('ClientArea').addEventListener('submit', function (e) { e.preventDefault(); });
    $('Guideline').addEventListener('submit', function (e) { e.preventDefault(); });

    // A press by touch (or on a device whose main pointer is coarse) leaves the text boxes
    // alone: focus in one would raise the on-screen keyboard over the results. The focus stays
    // on the button pressed, so a fault dialog gives it back there too. A press from the
    // keyboard (a click with no pointer behind it) keeps the window's behaviour.
    var coarse = window.matchMedia('(pointer: coarse)');
    var narrow = window.matchMedia('(max-width: 799.98px)');
    function byTouch(event, button) {
      var touch = event.detail > 0 && (pointerType === 'touch' || pointerType === 'pen' || coarse.matches);
      if (touch) button.focus({ preventScroll: true });
      return touch;
    }
    function afterPress(touch) {
      if (!touch) activate($('Edit_Age'));
    }

    // Every box and summary field the reply names gets its text; the risk grade's colour goes
    // with it.
    function show(reply) {
      resultBoxes.forEach(function (box) { if (box.id in reply) box.value = reply[box.id]; });
      summary.querySelectorAll('[data-field]').forEach(function (field) {
        var text = reply[field.dataset.field];
        if (text === undefined) return;
        field.textContent = text;
        field.parentNode.hidden = text === '';
      });
      // A line left empty says why in grey, as text (the engine's reason for its first result
      // that has one): no urine test, no Cys-C, an arithmetic fault.
      summary.querySelectorAll('dl > div').forEach(function (line) {
        var fields = Array.prototype.map.call(line.querySelectorAll('[data-field]'), function (f) { return f.dataset.field; });
        if (fields.some(function (name) { return reply[name] === undefined; })) return;
        var empty = fields.every(function (name) { return reply[name] === ''; });
        var reason = empty ? fields.map(function (name) { return reply['why:' + name]; }).filter(Boolean)[0] || '' : '';
        var why = line.querySelector('.why');
        if (!why) {
          why = document.createElement('span');
          why.className = 'why';
          line.querySelector('dd').appendChild(why);
        }
        why.textContent = reason;
        why.hidden = reason === '';
      });
      if ('riskKey' in reply) {
        $('Guideline').setAttribute('data-risk', reply.riskKey);
        summary.setAttribute('data-risk', reply.riskKey);
      }
    }
    // The notes the batch tool would write for what was typed, under each input.
    function showNotes(reply) {
      inputIds.concat(ratioIds, listIds).forEach(function (id) {
        var note = $(id + '_Note');
        if (note) note.textContent = reply['note:' + id] || '';
      });
    }
    // After a fault the boxes keep the last press's texts, as in the window: marked as such
    // until a press completes or Clear.
    function markStale(stale) {
      var notice = $('StaleNotice');
      notice.textContent = stale ? '前回の計算結果です（今回の入力では計算できませんでした）' : '';
      notice.hidden = !stale;
      if (stale) main.setAttribute('data-stale', '');
      else main.removeAttribute('data-stale');
    }
    // One polite announcement of the summary after a completed press.
    var announced = 0;
    function announce() {
      var lines = Array.prototype.map.call(summary.querySelectorAll('dl > div'), function (row) {
        var text = Array.prototype.filter.call(row.querySelectorAll('.part'), function (part) {
          return !part.hidden;
        }).map(function (part) { return part.textContent; }).join(' ');
        return text ? row.querySelector('dt').textContent + ' ' + text : '';
      }).filter(Boolean);
      var status = $('SummaryStatus'), turn = ++announced;
      status.textContent = '';
      // Emptied first, so that the same answers twice are announced twice.
      setTimeout(function () {
        if (turn === announced) status.textContent = '計算しました。' + (lines.join('、') || '結果はありません') + '。';
      }, 50);
    }
    // What a fault stopped, from the names the engine gives: the result's label and its inputs'.
    function faultDetail(reply) {
      if (!reply.faultResult) return '';
      var labelOf = function (id) {
        var box = $(id);
        if (!box) return id;
        if (box.getAttribute('aria-label')) return box.getAttribute('aria-label');
        var label = document.querySelector('label[for="' + id + '"]');
        return label ? label.textContent : id;
      };
      var inputs = (reply.faultInputs || '').split(' ').filter(Boolean).map(labelOf);
      return '計算できなかった結果: ' + labelOf(reply.faultResult) +
        (inputs.length ? '（使う入力: ' + inputs.join('・') + '）' : '');
    }

    // 参考：その他の推算式: the equations the engine lists for what was typed (web/WebEntry.cpp),
    // each with its value, the catalogue's formula and sources. Filled by a press, again when the
    // section's own lists change after one, emptied by Clear.
    var equationList = $('EquationsList'), equationStatus = $('EquationsStatus');
    var equationLists = ['ComboBox_Diabetes', 'ComboBox_Hypertension'];
    var catalogue = null, equationsPressed = false;
    function addTo(parent, tag, className, text) {
      var element = document.createElement(tag);
      element.className = className;
      element.textContent = text;
      parent.appendChild(element);
      return element;
    }
    function showEquations() {
      if (catalogue === null) catalogue = tovalixFields(UTF8ToString(ccall('tovalix_equation_catalogue', 'number', [], [])));
      var texts = inputIds.concat(ratioIds).map(function (id) { return $(id).value; });
      var lists = equationLists.map(function (id) { return $(id).selectedIndex; });
      var reply = tovalixFields(UTF8ToString(ccall('tovalix_equations', 'number',
        ['string', 'string', 'string', 'string', 'string', 'number', 'string', 'string', 'number', 'number', 'string'],
        [texts[0], texts[1], texts[2], texts[3], texts[4], sex.selectedIndex, texts[5], texts[6], lists[0], lists[1],
          currentSeparator()])));
      equationList.textContent = '';
      equationStatus.textContent = reply.status || '';
      (reply.shown ? reply.shown.split(' ') : []).forEach(function (name) {
        var item = document.createElement('li');
        var head = addTo(item, 'p', 'equation-head', '');
        addTo(head, 'span', 'equation-label', catalogue['label:' + name]);
        addTo(head, 'span', 'equation-name', name + '・' + catalogue['ages:' + name]);
        addTo(head, 'span', 'equation-value', reply['value:' + name] || '値なし');
        if (reply['note:' + name]) addTo(item, 'p', 'equation-note', reply['note:' + name]);
        addTo(item, 'p', 'equation-formula', catalogue['formula:' + name]);
        addTo(item, 'p', 'equation-source', '出典：' + catalogue['sources:' + name].split('\x1d').join(' ／ '));
        equationList.appendChild(item);
      });
      equationsPressed = true;
    }
    function clearEquations() {
      equationList.textContent = '';
      equationStatus.textContent = '';
      equationLists.forEach(function (id) { $(id).selectedIndex = 0; });
      equationsPressed = false;
    }
    equationLists.forEach(function (id) {
      $(id).addEventListener('change', function () {
        if (equationsPressed) tovalixWhenReady(showEquations);
      });
    });

    function calculate(touch) {
      var texts = inputIds.concat(ratioIds).map(function (id) { return $(id).value; });
      var reply = tovalixCalculateTexts(texts, sex.selectedIndex, currentSeparator(),
        listIds.map(function (id) { return $(id).selectedIndex; }));
      showNotes(reply);
      // Each equation of the section says why it has no value: they are listed after a fault too.
      showEquations();
      if (reply.fault !== undefined) {
        markStale(true);
        showFault(reply.fault, faultDetail(reply));
        return;
      }
      show(reply);
      markStale(false);
      announce();
      if (reply.guidelineFault !== undefined) {
        showFault(reply.guidelineFault, faultDetail(reply));
        return;
      }
      afterPress(touch);
      // By touch the summary comes into view: at the top on a phone or tablet, where it follows
      // the buttons.
      if (touch) summary.scrollIntoView({ block: narrow.matches ? 'start' : 'nearest' });
    }
    function clear(touch) {
      var reply = tovalixFields(UTF8ToString(ccall('tovalix_clear', 'number', [], [])));
      inputIds.concat(ratioIds).forEach(function (id) { if (id in reply) $(id).value = reply[id]; });
      sex.selectedIndex = Number(reply.sexIndex);
      listIds.forEach(function (id) { if (id in reply) $(id).selectedIndex = Number(reply[id]); });
      show(reply);
      showNotes({});
      clearEquations();
      markStale(false);
      ++announced;
      $('SummaryStatus').textContent = '';
      // The patient line is the page's own: never kept beyond the patient.
      $('Edit_Patient').value = '';
      afterPress(touch);
    }
    $('Button_Hantei').addEventListener('click', function (e) {
      var touch = byTouch(e, this);
      tovalixWhenReady(function () { calculate(touch); });
    });
    $('Button_Clear').addEventListener('click', function (e) {
      var touch = byTouch(e, this);
      tovalixWhenReady(function () { clear(touch); });
    });

    // Modal dialogs give the focus back to where it was when they close.
    function showModal(dialog) {
      var before = document.activeElement;
      dialog.addEventListener('close', function () {
        if (before && before.focus) activate(before);
      }, { once: true });
      dialog.showModal();
      dialog.querySelector('button').focus();
    }
    function closeOnEnter(dialog) {
      dialog.addEventListener('keydown', function (e) {
        if (e.key === 'Enter' && !e.isComposing) { e.preventDefault(); dialog.close(); }
      });
      dialog.querySelector('.buttons button').addEventListener('click', function () { dialog.close(); });
    }
    function showFault(text, detail) {
      $('FaultText').textContent = text;
      $('FaultDetail').textContent = detail || '';
      showModal($('FaultDialog'));
    }
    closeOnEnter($('FaultDialog'));
    closeOnEnter($('AboutBox'));
    // The About dialog has no cancel button, so Esc does nothing there.
    $('AboutBox').addEventListener('cancel', function (e) { e.preventDefault(); });
    $('AboutBox').addEventListener('keydown', function (e) {
      if (e.key === 'Escape') e.preventDefault();
    });

    // Help menu.
    var help = $('Help1'), helpMenu = $('Help1Menu');
    function setMenu(open) {
      helpMenu.hidden = !open;
      help.setAttribute('aria-expanded', String(open));
      if (open) $('About1').focus();
    }
    help.addEventListener('click', function () { setMenu(helpMenu.hidden); });
    helpMenu.addEventListener('keydown', function (e) {
      if (e.key === 'Escape') { e.preventDefault(); setMenu(false); help.focus(); }
    });
    document.addEventListener('pointerdown', function (e) {
      if (!helpMenu.hidden && !e.target.closest('#MainMenu1')) setMenu(false);
    });
    $('About1').addEventListener('click', function () {
      setMenu(false);
      showModal($('AboutBox'));
    });

    // Printing carries the date, stamped as printing starts.
    function stampDate() {
      $('PrintDate').textContent = '印刷日時: ' + new Date().toLocaleString('ja-JP');
    }
    window.addEventListener('beforeprint', stampDate);

    // Whole tables: the file goes to a worker running the batch library; nothing leaves the page.
    var worker = null, busy = false;
    var status = $('BatchStatus'), progress = $('BatchProgress');
    function endBatch(text) {
      busy = false;
      progress.hidden = true;
      status.textContent = text;
    }
    // A worker that cannot start or stops on an error is dropped, so the next file gets a new one.
    function batchFailed(name, detail) {
      if (worker) worker.terminate();
      worker = null;
      endBatch('「' + name + '」を計算できませんでした（' + detail +
        '）。もう一度ファイルを選ぶと、新しく計算を始めます。');
    }
    function runBatch(file) {
      if (busy || !file) return;
      report.hidden = true;
      report.textContent = '';
      if (file.size === 0) {
        status.textContent = '「' + file.name + '」は空のファイルです。見出し行と患者の行がある CSV ファイルを選んでください。';
        return;
      }
      busy = true;
      status.textContent = '「' + file.name + '」を計算しています…';
      progress.value = 0;
      progress.hidden = false;
      file.arrayBuffer().then(function (bytes) {
        try {
          if (!worker) {
            worker = new Worker(URL.createObjectURL(
              new Blob([Module['tovalixSource']], { type: 'text/javascript' })));
            try {
              worker.postMessage({ module: Module['tovalixModule'] });
            } catch (e) {  // a browser that cannot pass a compiled module: the worker compiles
              worker.postMessage({ module: null, bytes: Module['tovalixWasmBytes'] });
            }
          }
        } catch (e) {
          batchFailed(file.name, '計算の処理を始められません: ' + e.message);
          return;
        }
        worker.onmessage = function (event) {
          var m = event.data;
          if (!m.done) { progress.value = m.progress; return; }
          finishBatch(file.name, m);
        };
        worker.onerror = function (event) {
          event.preventDefault();
          batchFailed(file.name, '計算の処理が止まりました' + (event.message ? ': ' + event.message : ''));
        };
        worker.postMessage({ bytes: bytes, name: file.name, separator: currentSeparator(),
          equations: $('BatchEquations').checked ? 'all' : '' }, [bytes]);
      }, function () {
        endBatch('「' + file.name + '」を読めませんでした。');
      });
    }
    // The report above the download: what the batch library writes to standard error (the
    // encoding and line end read, which header cell gave which column, the columns missing and
    // what that empties), the rows with an error or a warning and the first of them, and a
    // warning when the header lacks a column the estimates need.
    var report = $('BatchReport');
    function addToReport(tag, text, className) {
      var element = document.createElement(tag);
      element.textContent = text;
      if (className) element.className = className;
      report.appendChild(element);
      return element;
    }
    function showReport(m, tally) {
      report.textContent = '';
      if (tally.missing) {
        addToReport('p', '注意: 見出し行に ' + tally.missing + ' の列がありません。この列を使う結果はすべての行で空になります。', 'warning');
      }
      // A run that stopped says why in the status line already.
      if (m.code === 0 && m.diagnostics.trim()) addToReport('p', m.diagnostics.trim(), 'diagnostics');
      [['error', 'エラー'], ['warning', '警告']].forEach(function (kind) {
        var column = kind[0], counted = tally[column + 'Rows'];
        if (counted === undefined) return;
        var count = Number(counted);
        addToReport('p', kind[1] + 'のある行: ' + count + ' 行' + (count ? '（' + column + ' 列）' : ''));
        var examples = tally[column + 's'] || (tally[column] !== undefined ? [tally[column]] : []);
        if (examples.length === 0) return;
        var list = document.createElement('ul');
        examples.forEach(function (example) {
          var parts = example.split('\x1d'), prefix = parts[0] + '行目';
          var item = document.createElement('li');
          item.textContent = parts[1].indexOf(prefix) === 0 ? parts[1] : prefix + ': ' + parts[1];
          list.appendChild(item);
        });
        if (count > examples.length) {
          var more = document.createElement('li');
          more.textContent = 'ほか ' + (count - examples.length) + ' 行';
          list.appendChild(more);
        }
        report.appendChild(list);
      });
      report.hidden = report.childNodes.length === 0;
    }
    function download(output, outName) {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([output], { type: 'text/csv' }));
      link.download = outName;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
    }
    function finishBatch(name, m) {
      busy = false;
      progress.value = 1;
      progress.hidden = true;
      var output = new Uint8Array(m.output);
      var outName = name.replace(/\.[^.]*$/, '') + '-結果.csv';
      var tally = tovalixFields(m.report);
      showReport(m, tally);
      var text = '';
      if (m.code === 0 && m.rows === 0) {
        // Nothing to calculate: a header alone, or no bytes at all.
        status.textContent = output.length > 0
          ? '「' + name + '」には見出し行しかありません。患者の行を加えてから選んでください。'
          : '「' + name + '」は空のファイルです。見出し行と患者の行がある CSV ファイルを選んでください。';
        return;
      }
      var counts = tally.errorRows !== undefined
        ? 'エラーのある行 ' + tally.errorRows + '、警告のある行 ' + tally.warningRows + '。' : '';
      if (output.length > 0 && tally.missing) {
        // Warned before the download: it waits for a press.
        var button = addToReport('button', '「' + outName + '」をダウンロード');
        button.type = 'button';
        button.addEventListener('click', function () { download(output, outName); });
        report.hidden = false;
        text = '「' + name + '」の見出し行に ' + tally.missing + ' の列がありません。下の報告を確かめてからダウンロードしてください（' +
          m.rows + ' 行）。' + counts;
      } else if (output.length > 0) {
        download(output, outName);
        text = '「' + outName + '」をダウンロードしました（' + m.rows + ' 行、' +
          (m.milliseconds / 1000).toFixed(2) + ' 秒）。' + counts;
      }
      if (m.code !== 0) text += ' ' + m.diagnostics.trim();
      status.textContent = text.trim();
    }
    $('BatchFile').addEventListener('change', function () {
      var file = this.files[0];
      this.value = '';
      tovalixWhenReady(function () { runBatch(file); });
    });
    var drop = $('BatchDrop');
    document.addEventListener('dragover', function (e) { e.preventDefault(); });
    document.addEventListener('drop', function (e) { e.preventDefault(); });
    drop.addEventListener('dragover', function (e) { e.preventDefault(); drop.classList.add('over'); });
    drop.addEventListener('dragleave', function () { drop.classList.remove('over'); });
    drop.addEventListener('drop', function (e) {
      e.preventDefault();
      drop.classList.remove('over');
      var file = e.dataTransfer.files[0];
      tovalixWhenReady(function () { runBatch(file); });
    });

    // For the benchmark and the tests: the engine without the page around it.
    window.tovalix = {
      // The reply's fields, and `results`: the window's eleven texts in its order.
      calculateTexts: function (texts, sexIndex, sep, lists) {
        var reply = tovalixCalculateTexts(texts, sexIndex, sep === undefined ? currentSeparator() : sep,
          lists);
        if (reply.fault === undefined) reply.results = windowResultIds.map(function (id) { return reply[id]; });
        return reply;
      },
      separator: currentSeparator
    };

    // The window opens with the focus in the age box and no sex chosen; the summary is empty.
    sex.selectedIndex = -1;
    summary.querySelectorAll('.part').forEach(function (part) { part.hidden = true; });
    activate($('Edit_Age'));
    tovalixWhenReady(function () {
      document.documentElement.setAttribute('data-ready', 'true');
      if (performance.mark) performance.mark('tovalix-ready');  // for the benchmark
    });
  })();
}
