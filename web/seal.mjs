// Assembles the page from the shell, the engine's script and its WebAssembly, and fills in the
// Content-Security-Policy with the hashes of the inline scripts and style: nothing else may run or
// load, and no request may leave the page.
//   node seal.mjs SHELL.html EARLY.js SCRIPT.js MODULE.wasm PAGE.html
//
// The WebAssembly goes into a data block (<script type="application/octet-stream">) as base64 of
// its gzip, not into a script as a string: the HTML parser passes over a data block without
// handing it to the JavaScript engine, and gzip makes the block, and so the text the browser must
// decode and scan, less than half the size. The block and the small script EARLY.js that inflates
// and compiles it (web/early.js) go into the page's head, so the browser compiles the engine on
// its own threads while it parses and lays out the rest; the engine's script runs at the end of
// the page. A data block is never run, so the policy need not allow it.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';

const [shellPath, earlyPath, scriptPath, wasmPath, output] = process.argv.slice(2);
const shell = readFileSync(shellPath, 'utf8');
const script = readFileSync(scriptPath, 'utf8');
// Its comments are for the source; the page gets the code.
const early = readFileSync(earlyPath, 'utf8').split('\n').filter((line) => !/^\s*\/\//.test(line))
  .join('\n').trim();
const wasm = readFileSync(wasmPath);
if (script.includes('</script')) throw new Error(`${scriptPath}: "</script" would end the inline script`);
for (const placeholder of ['{{{ MODULE }}}', '{{{ SCRIPT }}}'])
  if (!shell.includes(placeholder)) throw new Error(`${shellPath}: no ${placeholder} placeholder`);
const packed = gzipSync(wasm, { level: 9 }).toString('base64');
const module = `<script type="application/octet-stream" id="TovalixWasm">${packed}</script>\n` +
  `<script>${early}</script>`;
const html = shell.replace('{{{ MODULE }}}', () => module)
  .replace('{{{ SCRIPT }}}', () => `<script>${script}</script>`);

const hashes = (tag) => [...html.matchAll(new RegExp(`<${tag}>([\\s\\S]*?)</${tag}>`, 'g'))]
  .map((m) => `'sha256-${createHash('sha256').update(m[1], 'utf8').digest('base64')}'`);
const scripts = hashes('script');
const styles = hashes('style');
if (scripts.length === 0 || styles.length === 0) throw new Error(`${shellPath}: no inline script or style`);
const policy = [
  "default-src 'none'",
  // The engine is compiled from the inlined WebAssembly, which needs 'wasm-unsafe-eval'.
  `script-src ${scripts.join(' ')} 'wasm-unsafe-eval'`,
  `style-src ${styles.join(' ')}`,
  // The CSV worker runs the page's own script from a blob: URL.
  'worker-src blob:',
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');
if (!html.includes('@CSP@')) throw new Error(`${shellPath}: no @CSP@ placeholder`);
writeFileSync(output, html.replace('@CSP@', policy));
