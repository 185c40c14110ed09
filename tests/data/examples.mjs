// The examples of tests/data/examples.csv for the browser tests and benchmarks. Cells hold no
// commas or quotes, so plain splitting reads the file.
import { readFileSync } from 'node:fs';

const [header, ...rows] = readFileSync(new URL('./examples.csv', import.meta.url), 'utf8')
  .split(/\r?\n/).filter((line) => line !== '').map((line) => line.split(','));

// The example of this name: `inputs` in the order of the window's input boxes (age, height,
// weight, Cr, Cys-C), `sex` the sex list's index (1 male, 2 female), `results` the eleven result
// boxes in window order, `guideline` the fifth section's eight result boxes, `cell(column)` any cell.
export function example(name) {
  const row = rows.find((r) => r[0] === name);
  if (!row) throw new Error(`tests/data/examples.csv: no example ${name}`);
  const cell = (column) => {
    const i = header.indexOf(column);
    if (i < 0) throw new Error(`tests/data/examples.csv: no column ${column}`);
    return row[i];
  };
  return {
    cell,
    sex: Number(cell('sex')),
    inputs: ['age', 'height', 'weight', 'cr', 'cysc'].map(cell),
    results: ['eGFR1', 'Byouki1', 'BSA', 'eGFR2', 'eGFRNet2', 'Byouki2', 'BSA', 'eGFR3', 'eGFRNet3',
      'Byouki3', 'eGFR4'].map(cell),
    guideline: ['eGFRNet4', 'eGFR5', 'eGFRNet5', 'GCategory5', 'ACategory', 'CGA', 'CGARisk', 'Referral'].map(cell),
  };
}
