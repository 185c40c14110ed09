// The calculator page and the CSV worker. This script runs inside the engine's script, once in
// the page and once in the worker started from the same text; tovalixStart runs when the
// engine is ready.

// The fifth section, which the window does not have: two urine ratios in, seven results out.
var tovalixRatioIds = ['Edit_UACR', 'Edit_UPCR'];
var tovalixGuidelineIds = ['Edit_eGFRNet4', 'Edit_eGFR5', 'Edit_eGFRNet5', 'Edit_GCategory5',
  'Edit_ACategory', 'Edit_CGA', 'Edit_CGARisk'];
var tovalixReady = false;
var tovalixOnReady = [];

function tovalixStart() {
  tovalixReady = true;
  tovalixOnReady.splice(0).forEach(function (f) { f(); });
}

function tovalixWhenReady(f) { if (tovalixReady) f(); else tovalixOnReady.push(f); }

// Texts in (the five inputs, then optionally uACR and uPCR), the engine's reply out:
// {results: [11 texts], guideline: [7 texts], riskKey} or {fault: text}. A fault of the guideline
// indicators alone comes with the results, the seven texts empty.
function tovalixCalculateTexts(texts, sexIndex, separator) {
  var reply = UTF8ToString(ccall('tovalix_calculate', 'number',
    ['string', 'string', 'string', 'string', 'string', 'number', 'string', 'string', 'string'],
    [texts[0], texts[1], texts[2], texts[3], texts[4], sexIndex, texts[5] || '', texts[6] || '',
      separator]));
  if (reply.charAt(0) === 'F') return { fault: reply.slice(1) };
  var fields = reply.split('\x1f');
  var answer = { results: fields.slice(2, 13), guideline: fields.slice(13, 20), riskKey: fields[20] };
  if (fields[1]) answer.guidelineFault = fields[1];
  return answer;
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
      var code = ccall('tovalix_batch_run', 'number', ['number', 'number', 'string', 'string'],
        [ptr, input.length, job.separator, job.name]);
      _free(ptr);
      var out = _tovalix_batch_output();
      var output = HEAPU8.slice(out, out + _tovalix_batch_output_size());
      var diagnostics = UTF8ToString(_tovalix_batch_diagnostics());
      var rows = _tovalix_batch_rows();
      _tovalix_batch_release();
      postMessage({ done: true, code: code, output: output.buffer, diagnostics: diagnostics,
        rows: rows, milliseconds: performance.now() - started }, [output.buffer]);
    });
  };
} else {
  (function () {
    'use strict';
    var $ = function (id) { return document.getElementById(id); };
    var sex = $('ComboBox_Sex');

    // The decimal separator: the browser language's decimal sign, by the engine's own rule (its
    // only character, or "." for anything else). Read again when the language changes.
    var separator = '.';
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
    // is the order of the engine's texts in and results out.
    function idsOf(selector) {
      return Array.prototype.map.call(document.querySelectorAll(selector), function (box) {
        return box.id;
      });
    }
    var inputIds = idsOf('#ClientArea input.in');
    var resultIds = idsOf('#ClientArea input.out');

    // Enter moves along the chain the design gives (the fifth section's boxes have their own,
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

    function calculate(touch) {
      var texts = inputIds.concat(tovalixRatioIds).map(function (id) { return $(id).value; });
      var reply = tovalixCalculateTexts(texts, sex.selectedIndex, separator);
      if (reply.fault !== undefined) {
        showFault(reply.fault);
        return;
      }
      resultIds.forEach(function (id, i) { $(id).value = reply.results[i]; });
      showGuideline(reply.guideline, reply.riskKey);
      if (reply.guidelineFault !== undefined) {
        showFault(reply.guidelineFault);
        return;
      }
      afterPress(touch);
      // On a phone the results start below the inputs: bring them to the top of the screen.
      if (touch) document.querySelector('#ClientArea .sec').scrollIntoView({ block: narrow.matches ? 'start' : 'nearest' });
    }
    // The risk grade's heat-map colour, beside its text (which names the colour too).
    function showGuideline(texts, riskKey) {
      tovalixGuidelineIds.forEach(function (id, i) { $(id).value = texts[i]; });
      $('Guideline').setAttribute('data-risk', riskKey);
    }
    function clear(touch) {
      inputIds.concat(resultIds, tovalixRatioIds).forEach(function (id) { $(id).value = ''; });
      showGuideline(tovalixGuidelineIds.map(function () { return ''; }), '');
      sex.selectedIndex = 0;
      afterPress(touch);
    }
    $('Button_Hantei').addEventListener('click', function (e) {
      var touch = byTouch(e, this);
      tovalixWhenReady(function () { calculate(touch); });
    });
    $('Button_Clear').addEventListener('click', function (e) { clear(byTouch(e, this)); });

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
    function showFault(text) {
      $('FaultText').textContent = text;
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

    // Printing carries the date.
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
        worker.postMessage({ bytes: bytes, name: file.name, separator: separator }, [bytes]);
      }, function () {
        endBatch('「' + file.name + '」を読めませんでした。');
      });
    }
    function finishBatch(name, m) {
      busy = false;
      progress.value = 1;
      progress.hidden = true;
      var output = new Uint8Array(m.output);
      var outName = name.replace(/\.[^.]*$/, '') + '-結果.csv';
      if (output.length > 0) {
        var link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([output], { type: 'text/csv' }));
        link.download = outName;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
      }
      var text = output.length > 0
        ? '「' + outName + '」をダウンロードしました（' + m.rows + ' 行、' +
          (m.milliseconds / 1000).toFixed(2) + ' 秒）。'
        : '';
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
      calculateTexts: function (texts, sexIndex, sep) {
        return tovalixCalculateTexts(texts, sexIndex, sep === undefined ? separator : sep);
      },
      separator: function () { return separator; }
    };

    // The window opens with the focus in the age box and no sex chosen.
    sex.selectedIndex = -1;
    activate($('Edit_Age'));
    tovalixWhenReady(function () {
      readSeparator();
      document.documentElement.setAttribute('data-ready', 'true');
      if (performance.mark) performance.mark('tovalix-ready');  // for the benchmark
      // The date's first formatting loads the browser's date and time-zone data (30 ms and more):
      // after the page is ready. Printing stamps it again anyway.
      setTimeout(stampDate);
    });
  })();
}
