// Prints the almanac's table of suitable (宜) and unsuitable (忌) activities: one line per
// month branch (the month between sectional terms) and day stem-branch, the lists in the
// almanac's own order, items separated by spaces.
// Usage: node dump-activities.js <oracle-dir>
'use strict';
const path = require('path');
const [oracleDir] = process.argv.slice(2);
const { LunarUtil } = require(path.join(oracleDir, 'node_modules', 'lunar-javascript'));

const cycle = LunarUtil.JIA_ZI;
const branches = '子丑寅卯辰巳午未申酉戌亥';
const out = ['#monthBranch\tdayGanzhi\tyi\tji'];
for (let b = 0; b < 12; b++) {
  // The lists depend on the month's branch only; check that the month's stem does not matter.
  const months = cycle.filter((name) => name[1] === branches[b]);
  for (const day of cycle) {
    const lists = months.map((m) => [LunarUtil.getDayYi(m, day), LunarUtil.getDayJi(m, day)]);
    const first = JSON.stringify(lists[0]);
    if (lists.some((l) => JSON.stringify(l) !== first)) {
      throw new Error(`lists for ${branches[b]}月 ${day} depend on the month's stem`);
    }
    out.push([branches[b], day, lists[0][0].join(' '), lists[0][1].join(' ')].join('\t'));
  }
}
process.stdout.write(out.join('\n') + '\n');
