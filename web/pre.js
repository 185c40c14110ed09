// Runs first inside the engine's script. The page keeps the script's own text, so that the CSV
// worker can be started from it without any file or network.
Module['tovalixSource'] =
    typeof document !== 'undefined' && document.currentScript ? document.currentScript.textContent : null;
Module['onRuntimeInitialized'] = function () { tovalixMark('tovalix-initialized'); tovalixStart(); };
// Phases of opening the page, for the benchmark: the script starts, the engine is compiled and
// instantiated, its static data is set up.
function tovalixMark(name) { if (typeof document !== 'undefined' && performance.mark) performance.mark(name); }
tovalixMark('tovalix-script');

// The engine's WebAssembly lies in the page as base64, in a data block beside this script
// (web/seal.mjs), and is compiled here rather than by the runtime's own loader, which would fetch
// it from a file. The browser's own decoder does the base64 where it has one. The page keeps the
// compiled module: the CSV worker is handed it and starts without compiling again; where the
// browser cannot pass a module to a worker, the worker gets the bytes instead.
function tovalixWasmBytes() {
  var text = document.getElementById('TovalixWasm').textContent;
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
  var binary = atob(text), bytes = new Uint8Array(binary.length);
  for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
Module['instantiateWasm'] = function (imports, receive) {
  function start(module) {
    return WebAssembly.instantiate(module, imports).then(function (instance) {
      tovalixMark('tovalix-compiled');
      Module['tovalixModule'] = module;
      receive(instance, module);
    });
  }
  if (typeof document !== 'undefined') {
    var bytes = tovalixWasmBytes();
    Module['tovalixWasmBytes'] = bytes;
    WebAssembly.compile(bytes).then(start).catch(abort);
  } else {
    // In the CSV worker: the page's first message brings its module, or (where the browser
    // cannot pass one to a worker) the bytes to compile.
    Module['tovalixInstantiate'] = function (module, bytes) {
      (module ? start(module) : WebAssembly.compile(bytes).then(start)).catch(abort);
    };
  }
  return {};
};
