// The page's first script, in its head: the engine's WebAssembly is read from the data block just
// before it (base64 of its gzip) and handed to the browser to inflate and compile, on its own
// threads where it can, while the rest of the page is parsed and laid out. The engine's script,
// at the end of the page, instantiates the result (web/pre.js).
var tovalixEarly = (function () {
  var block = document.getElementById('TovalixWasm');
  var text = block.textContent, packed;
  block.remove();  // the text is read once; the page need not keep it
  if (Uint8Array.fromBase64) {
    packed = Uint8Array.fromBase64(text);
  } else {
    var binary = atob(text);
    packed = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) packed[i] = binary.charCodeAt(i);
  }
  var early = { bytes: null };
  var inflated = new Response(new Response(packed).body.pipeThrough(new DecompressionStream('gzip')));
  early.compiled = inflated.arrayBuffer().then(function (buffer) {
    if (performance.mark) performance.mark('tovalix-inflated');  // for the benchmark
    early.bytes = new Uint8Array(buffer);
    return WebAssembly.compile(early.bytes);
  });
  early.compiled.catch(function () {});  // a failure is reported where the engine waits for it
  return early;
})();
