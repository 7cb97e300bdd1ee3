// W1 and W2 with @faker-js/faker through direct calls (faker.string.*, faker.helpers.*),
// its fastest way to these values; its regex helper is slower.
import { faker } from '@faker-js/faker';
import { parseArgs, HEADERS, writeRows } from './common.mjs';

const { workload, rows, file } = parseArgs(process.argv);
const str = faker.string;

if (workload === 'W1') {
  const len = { min: 5, max: 10 };
  writeRows(file, HEADERS.W1, rows,
    () => `"${str.numeric(6)}","${str.alpha({ length: len, casing: 'upper' })}"`);
} else {
  const nameLen = { min: 3, max: 9 };
  const userLen = { min: 5, max: 10 };
  const moreDigits = { length: { min: 0, max: 4 } };
  const hosts = ['example', 'test', 'mail'];
  const tlds = ['com', 'org', 'net'];
  writeRows(file, HEADERS.W2, rows, (r) => {
    const name = str.alpha({ length: 1, casing: 'upper' })
      + str.alpha({ length: nameLen, casing: 'lower' });
    const email = str.alpha({ length: userLen, casing: 'lower' }) + '@'
      + faker.helpers.arrayElement(hosts) + '.' + faker.helpers.arrayElement(tlds);
    const amount = str.numeric({ length: 1, allowLeadingZeros: false })
      + str.numeric(moreDigits) + '.' + str.numeric(2);
    return `"${r}","${name}","${email}","${amount}"`;
  });
}
