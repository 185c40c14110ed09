// Fills the page's Content-Security-Policy with the hashes of its inline script and style:
// nothing else may run or load, and no request may leave the page.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';

const [input, output] = process.argv.slice(2);
const html = readFileSync(input, 'utf8');
const hashes = (tag) => [...html.matchAll(new RegExp(`<${tag}>([\\s\\S]*?)</${tag}>`, 'g'))]
  .map((m) => `'sha256-${createHash('sha256').update(m[1], 'utf8').digest('base64')}'`);
const scripts = hashes('script');
const styles = hashes('style');
if (scripts.length === 0 || styles.length === 0) throw new Error(`${input}: no inline script or style`);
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
if (!html.includes('@CSP@')) throw new Error(`${input}: no @CSP@ placeholder`);
writeFileSync(output, html.replace('@CSP@', policy));
