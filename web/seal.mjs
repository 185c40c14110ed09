// Assembles the page from the shell, the engine's script and its WebAssembly, and fills in the
// Content-Security-Policy with the hashes of the inline script and style: nothing else may run or
// load, and no request may leave the page.
//   node seal.mjs SHELL.html SCRIPT.js MODULE.wasm PAGE.html
//
// The WebAssembly goes into a data block (<script type="application/octet-stream">) as base64,
// not into the script as a string: the HTML parser passes over a data block without handing it
// to the JavaScript engine, so the script that must be parsed before the page can run is a sixth
// of the size. The script decodes the block and compiles it when it starts (web/pre.js). A data
// block is never run, so the policy need not allow it.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';

const [shellPath, scriptPath, wasmPath, output] = process.argv.slice(2);
const shell = readFileSync(shellPath, 'utf8');
const script = readFileSync(scriptPath, 'utf8');
const wasm = readFileSync(wasmPath);
if (script.includes('</script')) throw new Error(`${scriptPath}: "</script" would end the inline script`);
if (!shell.includes('{{{ SCRIPT }}}')) throw new Error(`${shellPath}: no {{{ SCRIPT }}} placeholder`);
const blocks = `<script type="application/octet-stream" id="TovalixWasm">${wasm.toString('base64')}</script>\n` +
  `<script>${script}</script>`;
const html = shell.replace('{{{ SCRIPT }}}', () => blocks);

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
