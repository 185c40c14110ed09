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
  if (typeof DecompressionStream === 'undefined') {
    // A browser older than the page needs: the engine's script says so (web/pre.js).
    var none = { bytes: null, compiled: Promise.reject(new Error('no DecompressionStream')) };
    none.compiled.catch(function () {});
    return none;
  }
  // The stream is written and read directly: its steps are promise jobs, which run as soon as
  // this script ends. Read through a Response, Firefox inflated it only after the page's last
  // script had run.
  var inflate = new DecompressionStream('gzip');
  var writer = inflate.writable.getWriter();
  writer.write(packed).catch(function () {});  // a failure shows in the reading below
  writer.close().catch(function () {});
  var reader = inflate.readable.getReader(), chunks = [], size = 0;
  var early = { bytes: null };
  early.compiled = reader.read().then(function more(chunk) {
    if (!chunk.done) {
      chunks.push(chunk.value);
      size += chunk.value.length;
      return reader.read().then(more);
    }
    if (performance.mark) performance.mark('tovalix-inflated');  // for the benchmark
    var bytes = new Uint8Array(size), at = 0;
    chunks.forEach(function (part) { bytes.set(part, at); at += part.length; });
    early.bytes = bytes;
    return WebAssembly.compile(bytes);
  });
  early.compiled.catch(function () {});  // a failure is reported where the engine waits for it
  return early;
})();
