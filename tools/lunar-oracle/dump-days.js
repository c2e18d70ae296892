// Prints one tab-separated line per day with the oracle's view of that day, in the column order
// of the fixture header; 宜 and 忌 by the almanac's first method, items separated by spaces.
// Usage: node dump-days.js <oracle-dir> <first-year> <last-year>
'use strict';
const path = require('path');
const [oracleDir, firstYear, lastYear] = process.argv.slice(2);
const { Solar } = require(path.join(oracleDir, 'node_modules', 'lunar-javascript'));

const columns = ['date', 'lunarYear', 'lunarMonth', 'lunarDay', 'monthName', 'dayName',
  'yearGanzhi', 'zodiac', 'dayGanzhi', 'nayin', 'mansion', 'luminary', 'animal', 'officer',
  'deity', 'deityType', 'clash', 'pengZuStem', 'pengZuBranch', 'term', 'yi', 'ji'];
const out = ['#' + columns.join('\t')];
const pad = (n, w) => String(n).padStart(w, '0');
for (let y = Number(firstYear); y <= Number(lastYear); y++) {
  for (let m = 1; m <= 12; m++) {
    const days = new Date(Date.UTC(y, m, 0)).getUTCDate();
    for (let d = 1; d <= days; d++) {
      const l = Solar.fromYmd(y, m, d).getLunar();
      out.push([`${pad(y, 4)}-${pad(m, 2)}-${pad(d, 2)}`, l.getYear(), l.getMonth(), l.getDay(),
        l.getMonthInChinese(), l.getDayInChinese(), l.getYearInGanZhi(), l.getYearShengXiao(),
        l.getDayInGanZhi(), l.getDayNaYin(), l.getXiu(), l.getZheng(), l.getAnimal(),
        l.getZhiXing(), l.getDayTianShen(), l.getDayTianShenType(), l.getDayChongDesc(),
        l.getPengZuGan(), l.getPengZuZhi(), l.getJieQi(),
        l.getDayYi(1).join(' '), l.getDayJi(1).join(' ')].join('\t'));
    }
  }
}
process.stdout.write(out.join('\n') + '\n');
