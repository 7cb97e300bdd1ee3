// Shared by the peer scripts: argument parsing and a large-chunk writer, so that a peer is
// measured on value generation rather than on output handling.
//   node <peer>.mjs W1|W2 ROWS FILE      (FILE "-" is standard output)
import fs from 'node:fs';

const CHUNK = 1 << 20; // characters gathered before one write

export function parseArgs(argv) {
  const [workload, rowsText, file] = argv.slice(2);
  const rows = Number(rowsText);
  if (!['W1', 'W2'].includes(workload) || !Number.isSafeInteger(rows) || rows < 0 || !file) {
    process.stderr.write('usage: node PEER.mjs W1|W2 ROWS FILE\n');
    process.exit(2);
  }
  return { workload, rows, file };
}

export const HEADERS = {
  W1: '"Column1","Column2"',
  W2: '"Id","Name","Email","Amount"',
};

// Writes the header and `rows` lines made by makeRow(rowNumber), each ended by CR LF.
// makeRow returns the whole line with its quotes; none of the workloads' values can hold a
// double quote, so no quote doubling is needed.
export function writeRows(file, header, rows, makeRow) {
  let fd;
  try {
    fd = file === '-' ? 1 : fs.openSync(file, 'w');
  } catch (e) {
    process.stderr.write(`cannot open ${file}: ${e.message}\n`);
    process.exit(1);
  }
  let out = header + '\r\n';
  for (let r = 1; r <= rows; r++) {
    out += makeRow(r) + '\r\n';
    if (out.length >= CHUNK) {
      fs.writeSync(fd, out);
      out = '';
    }
  }
  if (out.length) fs.writeSync(fd, out);
  if (fd !== 1) fs.closeSync(fd);
}
