// W1 and W2 with randexp: every pattern compiled once, one gen() per value.
import RandExp from 'randexp';
import { parseArgs, HEADERS, writeRows } from './common.mjs';

const { workload, rows, file } = parseArgs(process.argv);

if (workload === 'W1') {
  const c1 = new RandExp(/[0-9]{6}/);
  const c2 = new RandExp(/[A-Z]{5,10}/);
  writeRows(file, HEADERS.W1, rows, () => `"${c1.gen()}","${c2.gen()}"`);
} else {
  const name = new RandExp(/[A-Z][a-z]{3,9}/);
  const email = new RandExp(/[a-z]{5,10}@(example|test|mail)\.(com|org|net)/);
  const amount = new RandExp(/[1-9][0-9]{0,4}\.[0-9]{2}/);
  writeRows(file, HEADERS.W2, rows,
    (r) => `"${r}","${name.gen()}","${email.gen()}","${amount.gen()}"`);
}
