// The same work as ChineseCalendarBench.cpp, done by the reference package under node.
// Usage: node oracle-bench.js <oracle-dir>
'use strict';
const path = require('path');
const { Solar } = require(path.join(process.argv[2], 'node_modules', 'lunar-javascript'));

let sink = 0;
const daysIn = (y, m) => new Date(Date.UTC(y, m, 0)).getUTCDate();

function monthOfDayData(year, month) {
  for (let day = 1; day <= daysIn(year, month); day++) {
    const solar = Solar.fromYmd(year, month, day);
    const lunar = solar.getLunar();
    const label = lunar.getDay() === 1 ? lunar.getMonthInChinese() + '月' : lunar.getDayInChinese();
    const term = lunar.getJieQi();
    const tomorrow = solar.next(1).getLunar();
    sink += label.length + term.length + tomorrow.getDay();
  }
}

function almanacOfDay(year, month, day) {
  const l = Solar.fromYmd(year, month, day).getLunar();
  const texts = [l.getDayInGanZhi(), l.getDayNaYin(), l.getZhiXing(), l.getDayTianShen(),
    l.getDayTianShenType(), l.getDayChongDesc(), l.getXiu() + l.getZheng() + l.getAnimal(),
    l.getPengZuGan(), l.getPengZuZhi()];
  for (const t of texts) sink += t.length;
  sink += l.getDayYi(1).length + l.getDayJi(1).length;
}

function microsecondsPerRun(runs, work) {
  const start = process.hrtime.bigint();
  for (let i = 0; i < runs; i++) work(i);
  return Number(process.hrtime.bigint() - start) / 1000 / runs;
}

const coldMonth = microsecondsPerRun(200, (i) => monthOfDayData(1901 + i, 6));
const coldYear = microsecondsPerRun(200, (i) => {
  sink += Solar.fromYmd(2301 + i, 6, 15).getLunar().getDay();
});
monthOfDayData(2025, 6);
monthOfDayData(2025, 7);
// Let the JIT settle before the warm figures, as the C++ side has no such start-up cost.
microsecondsPerRun(2000, () => monthOfDayData(2025, 6));
const warmMonth = microsecondsPerRun(20000, () => monthOfDayData(2025, 6));
const warmAlmanac = microsecondsPerRun(200000, (i) => almanacOfDay(2025, 6, 1 + (i % 30)));

console.log(`cold_year_us ${coldYear.toFixed(1)}`);
console.log(`cold_month_us ${coldMonth.toFixed(1)}`);
console.log(`warm_month_us ${warmMonth.toFixed(2)}`);
console.log(`almanac_us ${warmAlmanac.toFixed(3)}`);
console.error(`(checksum ${sink})`);
