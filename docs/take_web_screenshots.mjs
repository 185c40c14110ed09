// Screenshots of the web edition with the worked example (male, uACR 45), wide and narrow, and on a
// 390-pixel touch screen right after a tap on 計算・判定実行, into docs/.
// Usage: node docs/take_web_screenshots.mjs   (after scripts/build-web.sh)
import { join } from 'node:path';
import { launch, openPage, root } from '../tests/web/browser.mjs';
import { startEngine } from '../tests/web/engines.mjs';
import { example } from '../tests/data/examples.mjs';

const worked = example('worked-male-uacr45');
const values = [...['Edit_Age', 'Edit_Height', 'Edit_Weight', 'Edit_Cr', 'Edit_CysC'].map((id, i) => [id, worked.inputs[i]]),
  ['Edit_UACR', worked.cell('uacr')]];
const fill = (values, sex) => {
  for (const [id, v] of values) document.getElementById(id).value = v;
  document.getElementById('ComboBox_Sex').selectedIndex = sex;
};

const browser = await launch();
for (const [name, width, height] of [['web-wide.png', 820, 1240], ['web-narrow.png', 390, 844]]) {
  const page = await openPage(browser, { width, height });
  await page.evaluate(fill, values, worked.sex);
  await page.evaluate(() => document.getElementById('Button_Hantei').click());
  await page.screenshot({ path: join(root, 'docs', name), fullPage: width < 600 });
  await page.close();
}
await browser.close();

// The screen as the phone shows it after the tap: the results at the top, no keyboard raised.
const chromium = await startEngine('chromium');
const tab = await chromium.open({ width: 390, height: 844, touch: true });
await tab.eval(fill, values, worked.sex);
await tab.tap('#Button_Hantei');
await tab.page.screenshot({ path: join(root, 'docs', 'web-touch.png') });
await chromium.close();
