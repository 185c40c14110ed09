// Runs first inside the engine's script. The page keeps the script's own text, so that the CSV
// worker can be started from it without any file or network.
Module['tovalixSource'] =
    typeof document !== 'undefined' && document.currentScript ? document.currentScript.textContent : null;
Module['onRuntimeInitialized'] = function () { tovalixStart(); };
// Phases of opening the page, for the benchmark: the script starts, the engine is compiled.
function tovalixMark(name) { if (typeof document !== 'undefined' && performance.mark) performance.mark(name); }
tovalixMark('tovalix-script');

// The engine's WebAssembly, inlined as base64, is compiled here rather than by the runtime's own
// loader. That one first tries fetch() on its data: URL, which the page's policy refuses (a policy
// violation, and 50-120 ms here before it falls back, on every open), then decodes the text a
// byte at a time in script; the browser's own decoder does it at once where it has one. The page
// keeps the compiled module: the CSV worker is handed it and starts without compiling again.
// wasmBinaryFile, dataURIPrefix, intArrayFromBase64 and abort are the runtime's own (emscripten
// 3.1.6, unminified names).
function tovalixCompile() {
  var base64 = wasmBinaryFile.slice(dataURIPrefix.length);
  return WebAssembly.compile(
    Uint8Array.fromBase64 ? Uint8Array.fromBase64(base64) : intArrayFromBase64(base64));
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
    tovalixCompile().then(start).catch(abort);
  } else {
    // In the CSV worker: the page's first message brings its module (or null, where the browser
    // cannot pass one to a worker, and the worker compiles its own).
    Module['tovalixInstantiate'] = function (module) {
      (module ? start(module) : tovalixCompile().then(start)).catch(abort);
    };
  }
  return {};
};
