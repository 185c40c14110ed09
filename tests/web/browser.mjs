// Debian's Chromium, headless, driven by puppeteer-core: shared by the browser tests, the
// benchmark and the screenshot script.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const pagePath = process.env.TOVALIX_WEB_PAGE ?? join(root, 'build-web', 'tovalix.html');
export const pageUrl = pathToFileURL(pagePath).href;
export const chromiumPath = process.env.TOVALIX_CHROMIUM ?? '/usr/bin/chromium';

// A fresh profile each time, nothing fetched in the background; `lang` sets the browser language.
export async function launch({ lang = 'ja-JP' } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'tovalix-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    `--lang=${lang}`, '--hide-scrollbars', '--font-render-hinting=none',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath, headless: true, args, env: { ...process.env, LANGUAGE: lang.replace('-', '_') },
  });
  browser.once('disconnected', () => {
    try { rmSync(profile, { recursive: true, force: true, maxRetries: 5 }); } catch { /* best effort */ }
  });
  return browser;
}

// Opens the page and waits until the engine is ready and the age box has the focus.
export async function openPage(browser, { width = 1024, height = 900, lang = 'ja-JP' } = {}) {
  const page = await browser.newPage();
  if (lang) {
    // What the page reads as the browser language (navigator.language) and Intl's default.
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setUserAgentOverride', { userAgent: await browser.userAgent(), acceptLanguage: lang });
    await cdp.send('Emulation.setLocaleOverride', { locale: lang });
  }
  await page.setViewport({ width, height });
  await page.goto(pageUrl);
  await page.waitForSelector('html[data-ready="true"]');
  return page;
}
