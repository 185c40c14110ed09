// The three browser engines the wards use, behind one small interface, so that one table of
// cases runs in each: Chromium (Edge, Chrome) and Firefox ESR through puppeteer-core, WebKit
// (Safari's engine) through WebKitWebDriver and MiniBrowser on a private Xvfb display.
//
//   const engine = await startEngine('firefox');
//   const tab = await engine.open({ width: 390, height: 844, touch: true });
//   await tab.type('60'); await tab.press('Enter'); await tab.eval(() => ...);
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import puppeteer from 'puppeteer-core';
import { chromiumPath, launch as launchChromium, pageUrl } from './browser.mjs';

export const firefoxPath = process.env.TOVALIX_FIREFOX ?? '/usr/bin/firefox-esr';
export const webkitDriverPath = process.env.TOVALIX_WEBKIT_DRIVER ?? '/usr/bin/WebKitWebDriver';
export const miniBrowserPath = process.env.TOVALIX_MINIBROWSER ??
  '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const executable = (path) => { try { accessSync(path, constants.X_OK); return true; } catch { return false; } };
const onPath = (name) => (process.env.PATH ?? '').split(':').some((dir) => dir && executable(join(dir, name)));

// What each engine needs on this machine; a missing one is skipped, not failed.
export const engineNames = ['chromium', 'firefox', 'webkit'];
export function missing(name) {
  const needs = { chromium: [chromiumPath], firefox: [firefoxPath], webkit: [webkitDriverPath, miniBrowserPath] }[name];
  const absent = needs.filter((p) => !executable(p));
  if (name === 'webkit' && !onPath('Xvfb')) absent.push('Xvfb');
  return absent;
}

const keyNames = ['Enter', 'Tab', 'Escape', 'ArrowDown', 'ArrowUp'];

// Puppeteer's page, for Chromium and Firefox alike.
class PuppeteerTab {
  constructor(page, engine) { this.page = page; this.engine = engine; }
  eval(fn, ...args) { return this.page.evaluate(fn, ...args); }
  // Script text, run through the driver's own channel, which the page's policy does not govern.
  async run(source) { await this.page.evaluate(source); }
  async type(text) { await this.page.keyboard.type(text); }
  async press(key) { await this.page.keyboard.press(key); }
  async click(selector) { await this.page.click(selector); }
  async tap(selector) {
    // A finger scrolls to the control first.
    await this.page.$eval(selector, (el) => el.scrollIntoView({ block: 'nearest' }));
    const box = await (await this.page.$(selector)).boundingBox();
    await this.page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  }
  async upload(selector, path) { await (await this.page.$(selector)).uploadFile(path); }
  async pdf() { return Buffer.from(await this.page.pdf({ format: 'A4', preferCSSPageSize: true })); }
  async close() { await this.page.close(); }
}

class PuppeteerEngine {
  constructor(name, browser) { this.name = name; this.browser = browser; }
  async open({ width = 1024, height = 900, touch = false, url = pageUrl } = {}) {
    const page = await this.browser.newPage();
    if (this.name === 'chromium') {
      const cdp = await page.createCDPSession();
      await cdp.send('Emulation.setUserAgentOverride', { userAgent: await this.browser.userAgent(), acceptLanguage: 'ja-JP' });
      await cdp.send('Emulation.setLocaleOverride', { locale: 'ja-JP' });
    }
    await page.setViewport({ width, height, hasTouch: touch, isMobile: touch && this.name === 'chromium' });
    await page.goto(url);
    await page.waitForSelector('html[data-ready="true"]');
    return new PuppeteerTab(page, this);
  }
  async close() { await this.browser.close(); }
}

async function launchFirefox(prefs = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'tovalix-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: firefoxPath, headless: true, userDataDir: profile,
    extraPrefsFirefox: {
      ...prefs,
      'intl.accept_languages': 'ja-JP', 'intl.locale.requested': 'ja-JP',
      // Quiet: no updates, no telemetry, no first-run pages.
      'app.update.enabled': false, 'datareporting.policy.dataSubmissionEnabled': false,
      'toolkit.telemetry.enabled': false, 'browser.shell.checkDefaultBrowser': false,
    },
  });
  browser.once('disconnected', () => rmSync(profile, { recursive: true, force: true, maxRetries: 5 }));
  return browser;
}

// Headless Firefox cannot synthesize touch (its touch synthesizer answers NS_ERROR_ILLEGAL_VALUE
// without a touch screen), so touch tabs open in a second Firefox whose main pointer is coarse,
// as a tablet's is, and a tap there is a click.
class FirefoxEngine extends PuppeteerEngine {
  async open(options = {}) {
    if (!options.touch) return super.open(options);
    this.touchBrowser ??= await launchFirefox({ 'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1 });
    const page = await this.touchBrowser.newPage();
    await page.setViewport({ width: options.width ?? 1024, height: options.height ?? 900 });
    await page.goto(options.url ?? pageUrl);
    await page.waitForSelector('html[data-ready="true"]');
    const tab = new PuppeteerTab(page, this);
    tab.tap = async (selector) => {
      await page.$eval(selector, (el) => el.scrollIntoView({ block: 'nearest' }));
      await page.click(selector);
    };
    return tab;
  }
  async close() {
    await this.touchBrowser?.close();
    await super.close();
  }
}

// WebKit: selenium-webdriver against WebKitWebDriver, which starts MiniBrowser in a window on
// our own Xvfb display (MiniBrowser has no headless mode).
class WebKitTab {
  constructor(engine) { this.engine = engine; this.driver = engine.driver; }
  async eval(fn, ...args) {
    // Functions run as in puppeteer: awaited, arguments and result as JSON.
    const reply = await this.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
         .then((value) => done({ value: value === undefined ? null : value }), (e) => done({ error: String(e && e.stack || e) }));`,
      ...args);
    if (reply.error) throw new Error(`in WebKit: ${reply.error}`);
    return reply.value;
  }
  async run(source) { await this.driver.executeScript(source); }
  async type(text) { await this.driver.actions().sendKeys(text).perform(); }
  async press(key) {
    const { Key } = this.engine.selenium;
    const code = { Enter: Key.ENTER, Tab: Key.TAB, Escape: Key.ESCAPE, ArrowDown: Key.ARROW_DOWN, ArrowUp: Key.ARROW_UP }[key];
    if (!code) throw new Error(`no WebDriver key for ${key} (known: ${keyNames.join(', ')})`);
    await this.driver.actions().sendKeys(code).perform();
  }
  async click(selector) {
    const { By } = this.engine.selenium;
    await this.driver.actions().move({ origin: await this.driver.findElement(By.css(selector)) }).click().perform();
  }
  // WebKitGTK's WebDriver turns touch actions into mouse events (the GTK port is built without
  // touch events), so a tap here is the sequence a touch screen gives, dispatched in the page:
  // what is checked is the page's answer to it in WebKit, not WebKit's own touch handling.
  async tap(selector) {
    await this.eval((sel) => {
      const el = document.querySelector(sel);
      el.scrollIntoView({ block: 'nearest' });
      const touch = { bubbles: true, cancelable: true, composed: true, pointerType: 'touch', isPrimary: true };
      el.dispatchEvent(new PointerEvent('pointerdown', touch));
      if (el.matches('input, select')) el.focus();
      el.dispatchEvent(new PointerEvent('pointerup', touch));
      el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, detail: 1 }));
    }, selector);
  }
  async upload(selector, path) {
    const { By } = this.engine.selenium;
    await this.driver.findElement(By.css(selector)).sendKeys(path);
  }
  async pdf() { return null; }  // WebKitWebDriver has no print command
  async close() {}
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    }).on('error', reject);
  });
}

async function startWebKit() {
  const selenium = await import('selenium-webdriver');
  const children = [];
  const stop = () => { for (const child of children.reverse()) child.kill(); };
  try {
    // A display of our own: -displayfd tells which number was free.
    const display = await new Promise((resolve, reject) => {
      const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
        { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
      children.push(xvfb);
      let text = '';
      xvfb.stdio[3].on('data', (d) => { text += d; if (text.includes('\n')) resolve(':' + text.trim()); });
      xvfb.on('exit', (code) => reject(new Error(`Xvfb exited (${code})`)));
    });
    const port = await freePort();
    const driverProcess = spawn(webkitDriverPath, [`--port=${port}`], {
      stdio: 'ignore', env: { ...process.env, DISPLAY: display, LANG: 'ja_JP.UTF-8', LANGUAGE: 'ja' },
    });
    children.push(driverProcess);
    let driver;
    for (let attempt = 0; !driver; ++attempt) {
      try {
        driver = await new selenium.Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': { binary: miniBrowserPath, args: ['--automation'] },
        }).build();
      } catch (e) {
        if (attempt > 50) throw e;
        await sleep(100);
      }
    }
    return new WebKitEngine(driver, selenium, stop);
  } catch (e) {
    stop();
    throw e;
  }
}

class WebKitEngine {
  constructor(driver, selenium, stop) {
    this.name = 'webkit'; this.driver = driver; this.selenium = selenium; this.stop = stop;
  }
  // One window, navigated afresh for each tab; touch is what the test's own taps bring.
  // MiniBrowser's window is never narrower than its toolbar (447 px): a narrower width asked
  // for gives that.
  async open({ width = 1024, height = 900, url = pageUrl } = {}) {
    await this.driver.get('about:blank');
    // The window's frame takes some of its size: set it, measure, correct once.
    await this.driver.manage().window().setRect({ width, height });
    const [innerWidth, innerHeight] = await this.driver.executeScript('return [innerWidth, innerHeight]');
    if (innerWidth !== width || innerHeight !== height)
      await this.driver.manage().window().setRect({ width: 2 * width - innerWidth, height: 2 * height - innerHeight });
    await this.driver.get(url);
    await this.driver.wait(async () => (await this.driver.executeScript(
      'return document.documentElement.getAttribute("data-ready")')) === 'true', 10000);
    return new WebKitTab(this);
  }
  async close() {
    try { await this.driver.quit(); } finally { this.stop(); }
  }
}

export async function startEngine(name) {
  if (name === 'chromium') return new PuppeteerEngine('chromium', await launchChromium());
  if (name === 'firefox') return new FirefoxEngine('firefox', await launchFirefox());
  if (name === 'webkit') return startWebKit();
  throw new Error(`unknown engine ${name}`);
}
