// Screenshots of the web edition with the worked example (male), wide and narrow, into docs/.
// Usage: node docs/take_web_screenshots.mjs   (after scripts/build-web.sh)
import { join } from 'node:path';
import { launch, openPage, root } from '../tests/web/browser.mjs';

const browser = await launch();
for (const [name, width, height] of [['web-wide.png', 820, 960], ['web-narrow.png', 390, 844]]) {
  const page = await openPage(browser, { width, height });
  await page.evaluate(() => {
    for (const [id, v] of [['Edit_Age', '60'], ['Edit_Height', '170'], ['Edit_Weight', '65'], ['Edit_Cr', '0.9'], ['Edit_CysC', '0.8']])
      document.getElementById(id).value = v;
    document.getElementById('ComboBox_Sex').selectedIndex = 1;
    document.getElementById('Button_Hantei').click();
  });
  await page.screenshot({ path: join(root, 'docs', name), fullPage: width < 600 });
  await page.close();
}
await browser.close();
