// Runs first inside the engine's script. The page keeps the script's own text, so that the CSV
// worker can be started from it without any file or network.
Module['tovalixSource'] =
    typeof document !== 'undefined' && document.currentScript ? document.currentScript.textContent : null;
Module['onRuntimeInitialized'] = function () { tovalixMark('tovalix-initialized'); tovalixStart(); };
// Phases of opening the page, for the benchmark: the script starts, the engine is compiled and
// instantiated, its static data is set up.
function tovalixMark(name) { if (typeof document !== 'undefined' && performance.mark) performance.mark(name); }
tovalixMark('tovalix-script');

// The engine's WebAssembly lies in the page as base64 of its gzip, in a data block in the page's
// head, and is inflated and compiled from there by the page's first script (web/early.js) rather
// than by the runtime's own loader, which would fetch it from a file. The page keeps the compiled
// module: the CSV worker is handed it and starts without compiling again; where the browser
// cannot pass a module to a worker, the worker gets the bytes instead.
// An engine that cannot start (in a browser older than the page needs, for one) is said where the
// summary speaks, rather than left as buttons that do nothing.
Module['onAbort'] = function () {
  var status = typeof document !== 'undefined' && document.getElementById('SummaryStatus');
  if (status) {
    status.textContent = '計算エンジンが動きません。Chrome・Edge 80、Firefox 113、Safari 16.4 以降のブラウザーで開き直してください。';
  }
};
Module['instantiateWasm'] = function (imports, receive) {
  function start(module) {
    return WebAssembly.instantiate(module, imports).then(function (instance) {
      tovalixMark('tovalix-compiled');
      Module['tovalixModule'] = module;
      receive(instance, module);
    });
  }
  if (typeof document !== 'undefined') {
    tovalixEarly.compiled.then(function (module) {
      Module['tovalixWasmBytes'] = tovalixEarly.bytes;
      return start(module);
    }).catch(abort);
  } else {
    // In the CSV worker: the page's first message brings its module, or (where the browser
    // cannot pass one to a worker) the bytes to compile.
    Module['tovalixInstantiate'] = function (module, bytes) {
      (module ? start(module) : WebAssembly.compile(bytes).then(start)).catch(abort);
    };
  }
  return {};
};
