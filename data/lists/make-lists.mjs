// Rebuilds the built-in value lists of this folder from the locale data of the MIT-licensed
// npm package @faker-js/faker (the version pinned in bench/peers/package-lock.json). Only
// the package's locale data modules are read: plain objects of words, no generator code.
//
//   (cd "$(mktemp -d)" && cp .../bench/peers/package*.json . && npm ci --ignore-scripts)
//   node data/lists/make-lists.mjs <that folder>/node_modules/@faker-js/faker
//
// Each list: entries trimmed, blanks and repeats dropped, first occurrence kept, in the
// order of the sources below. SOURCES.md says where each list comes from.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const pkg = process.argv[2];
if (!pkg) {
  console.error('usage: node make-lists.mjs <path to node_modules/@faker-js/faker>');
  process.exit(2);
}
const dist = path.join(pkg, 'dist');

// The data module of one locale: the entry module dist/locale/<loc>.js imports it as
// ../<loc>-<hash>.js.
async function localeData(loc) {
  const entry = fs.readFileSync(path.join(dist, 'locale', `${loc}.js`), 'utf8');
  const m = entry.match(new RegExp(`from"\\.\\./(${loc}-[^"/]+\\.js)"`));
  if (!m) throw new Error(`no data module for locale ${loc}`);
  return (await import(pathToFileURL(path.join(dist, m[1])).href)).t;
}

function unique(...arrays) {
  const seen = new Set();
  const out = [];
  for (const a of arrays) {
    for (const raw of a) {
      const s = String(raw).trim();
      if (s === '' || seen.has(s)) continue;
      seen.add(s);
      out.push(s);
    }
  }
  return out;
}

const en = await localeData('en');
const de = await localeData('de');
const fr = await localeData('fr');
const es = await localeData('es');

const last = en.person.last_name.generic;
// Company names from the package's own company name patterns ("{last} {legal entity}",
// "{last} - {last}", "{last}, {last} and {last}"), filled without randomness: entry i
// uses pattern i mod 3 with last names number i, (7i + 3) mod n and (13i + 5) mod n of
// the last-name list, and legal entity type number (i div 3) mod 4.
function companies() {
  const n = last.length;
  const types = en.company.legal_entity_type;
  const out = [];
  for (let i = 0; i < n; ++i) {
    const a = last[i], b = last[(7 * i + 3) % n], c = last[(13 * i + 5) % n];
    if (i % 3 === 0) out.push(`${a} ${types[Math.floor(i / 3) % types.length]}`);
    else if (i % 3 === 1) out.push(b === a ? `${a} ${types[0]}` : `${a} - ${b}`);
    else out.push(`${a}, ${b} and ${c}`);
  }
  return out;
}

const lists = {
  first_names: unique(en.person.first_name.generic, en.person.first_name.female,
                      en.person.first_name.male),
  last_names: unique(last),
  cities: unique(en.location.city_name, de.location.city_name, fr.location.city_name,
                 es.location.city_name),
  countries: unique(en.location.country),
  street_names: unique(en.location.street_name),
  companies: unique(companies()),
};

const here = path.dirname(new URL(import.meta.url).pathname);
for (const [name, lines] of Object.entries(lists)) {
  fs.writeFileSync(path.join(here, `${name}.txt`), lines.join('\n') + '\n');
  console.log(`${name}: ${lines.length}`);
}
