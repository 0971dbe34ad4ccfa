// The spellings the page reads a channel's kind and phase from: its unit, its phase field and its
// name. One table each, so that the sets, the operator's form and the tests read the same.

// Units, compared without case ("KA", "Amps", "kV"); a unit in neither list ("p.u.", "%") leaves
// the kind to the name.
export const kUnitSpellings = Object.freeze({
  voltage: ['v', 'kv', 'mv', 'uv', 'μv', 'volt', 'volts', 'kvolt', 'kvolts', '伏', '千伏'],
  current: ['a', 'ka', 'ma', 'ua', 'μa', 'amp', 'amps', 'ampere', 'amperes', 'kamp', '安', '千安'],
});

// The factor from a unit to volts or amperes (kA 1000, mV 0.001), so that sets in kA and in A
// compare; 1 for a unit not in the table.
export function unitFactor(unit) {
  const u = String(unit ?? '').trim().toLowerCase().replace('μ', 'u');
  if (!quantityOfUnit(u)) return 1;
  if (/^(k|千)/.test(u)) return 1000;
  if (/^m[av]$/.test(u)) return 0.001;  // "MV" too: no recorder writes megavolts
  if (/^u[av]$/.test(u)) return 1e-6;
  return 1;
}

// The phase field of a channel, without case: A, B, C or N.
export const kPhaseSpellings = Object.freeze({
  A: ['a', 'l1', 'r', '1'],
  B: ['b', 'l2', 's', '2'],
  C: ['c', 'l3', 't', '3'],
  N: ['n', 'e', '0', 'l0'],
});

// The quantity a name's quantity part stands for.
const kQuantityWords = [[/^[iI]$|^电流$|^current$/i, 'current'], [/^[uUvV]$|^电压$|^voltage$/i, 'voltage']];

// A phase part of a name: A/B/C, L1/L2/L3, R/S/T, 1/2/3 (a set needs all three of one key, so
// that sequence names such as U1/U2 make none) and N.
const kPhaseTokens = { A: 'A', B: 'B', C: 'C', N: 'N', L1: 'A', L2: 'B', L3: 'C', R: 'A', S: 'B', T: 'C',
                       1: 'A', 2: 'B', 3: 'C' };

// Name patterns, tried in order; each gives the quantity (q), the phase (ph) and the rest of the
// name, which names the circuit (pre, mid, post). example: a name it reads, for its test row.
export const kNamePatterns = Object.freeze([
  { what: 'quantity then phase', example: 'FDR2 SUM IL1',
    pattern: new RegExp('^(?<pre>.*?)(?<q>[UVI])[ _.]?' +
                        '(?<ph>[Ll][123]|[ABCNRSTabcn](?![A-Za-z])|[123](?![0-9A-Za-z]))(?<post>.*)$') },
  { what: 'quantity first, phase last', example: 'I_Q7_B',
    pattern: /^(?<q>[UVI])[ _.]?(?<mid>.*[^ABC _.])[ _.]?(?<ph>[ABC])$/ },
  { what: 'phase before a bay number', example: 'IFDRB2',
    pattern: /^(?<q>[UVI])[ _.]?(?<mid>.*[^ABC _.0-9])(?<ph>[ABC])[ _.]?(?<post>\d+)$/ },
  { what: 'phase and quantity in Chinese words', example: '母线C相电压',
    pattern: /^(?<pre>.*?)(?<ph>[ABCabc])相(?<mid>.*?)(?<q>电流|电压)(?<post>.*)$/ },
  { what: 'phase and quantity in English words', example: 'Line 2 phase B current',
    pattern: /^(?<pre>.*?)phase[ _]?(?<ph>[ABC]|L[123])[ _]?(?<q>current|voltage)(?<post>.*)$/i },
  { what: 'residual 3U0, 3I0, U0, I0', example: '3I0', neutral: true,
    pattern: /^(?<pre>.*?)3?(?<q>[UVI])0(?![0-9])(?<post>.*)$/ },
]);

// 'voltage', 'current' or '' from a unit.
export function quantityOfUnit(unit) {
  const u = String(unit ?? '').trim().toLowerCase();
  if (!u) return '';
  for (const [quantity, spellings] of Object.entries(kUnitSpellings)) if (spellings.includes(u)) return quantity;
  return '';
}

// 'A', 'B', 'C', 'N' or '' from a phase field.
export function phaseLetter(phase) {
  const p = String(phase ?? '').trim().toLowerCase();
  if (!p) return '';
  for (const [letter, spellings] of Object.entries(kPhaseSpellings)) if (spellings.includes(p)) return letter;
  return '';
}

// A bracketed unit at the end of a name is no part of its circuit: "IA (kA)".
function withoutUnit(name) {
  return name.replace(/\s*[([][^()[\]]*[)\]]\s*$/, '');
}

// {key, quantity, phase, circuit, pattern} read from a name; null when no pattern reads it. key
// is the same for the phases of one set; circuit is the name's rest, trimmed.
export function nameParts(name) {
  const text = String(name);
  for (const entry of kNamePatterns) {
    const m = entry.pattern.exec(text);
    if (!m) continue;
    const g = m.groups;
    const quantity = kQuantityWords.find(([word]) => word.test(g.q))?.[1];
    const phase = entry.neutral ? 'N' : kPhaseTokens[g.ph.toUpperCase()];
    if (!quantity || !phase) continue;
    const rest = [g.pre ?? '', g.mid ?? '', g.post ?? ''];
    // A residual joins the sets of the first pattern ("IA" and "3I0").
    const key = `${entry.neutral ? 0 : kNamePatterns.indexOf(entry)}|${quantity}|${rest.join('|')}`.toLowerCase();
    const circuit = withoutUnit(rest.join('')).replace(/^[\s_.\-/]+|[\s_.\-/]+$/g, '');
    return { key, quantity, phase, circuit, pattern: entry.what };
  }
  return null;
}
