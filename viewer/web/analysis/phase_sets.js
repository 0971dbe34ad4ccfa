// Three-phase sets among the analogue channels: from the recording's phases (A, B, C and an
// optional N of one circuit component and one unit), else from names such as Ua/Ub/Uc or
// IA/IB/IC (the same text before and after the quantity and phase letters). Each channel
// belongs to at most one set; the operator may make others (checkSet).

// 'voltage', 'current' or '' from a unit such as kV or A.
export function quantityOfUnit(unit) {
  const u = String(unit ?? '').trim();
  if (/^[mkM]?V$/.test(u)) return 'voltage';
  if (/^[mk]?A$/.test(u)) return 'current';
  return '';
}

// 'A', 'B', 'C', 'N' or '' from a phase field ("a", "L1", "N" ...).
export function phaseLetter(phase) {
  const p = String(phase ?? '').trim().toUpperCase();
  if (['A', 'B', 'C', 'N'].includes(p)) return p;
  return { L1: 'A', L2: 'B', L3: 'C', R: 'A', S: 'B', T: 'C' }[p] ?? '';
}

// {key, quantity, phase} read from a name such as "IA", "Ub_Line2", "3I0", "VN (kV)"; null for
// others. The phase letter must not run on into a word ("IBus" is no phase B).
export function nameParts(name) {
  const text = String(name);
  const phase = /^(.*?)([UVI])[ _.]?([ABCNabcn])(?![A-Za-z])(.*)$/.exec(text);
  if (phase) {
    const quantity = phase[2].toUpperCase() === 'I' ? 'current' : 'voltage';
    return { key: `${phase[1]}|${phase[2].toUpperCase() === 'I' ? 'I' : 'U'}|${phase[4]}`.toLowerCase(),
             quantity, phase: phase[3].toUpperCase() };
  }
  const residual = /^(.*?)3?([UVI])0(?![0-9])(.*)$/.exec(text);
  if (residual) {
    const quantity = residual[2].toUpperCase() === 'I' ? 'current' : 'voltage';
    const key = `${residual[1]}|${quantity === 'current' ? 'I' : 'U'}|${residual[3]}`.toLowerCase();
    return { key, quantity, phase: 'N' };
  }
  return null;
}

// channels: [{name, unit, phase, circuit}] (phase and circuit from the recording, may be empty).
// Returns [{label, quantity, unit, circuit, a, b, c, n, from}] with channel names, n null when
// the set has no neutral channel; from is 'phases' or 'names'.
export function findPhaseSets(channels) {
  const used = new Set();
  const sets = [];
  const byPhase = groupBy(channels, (ch) => {
    const phase = phaseLetter(ch.phase);
    const quantity = quantityOfUnit(ch.unit) || nameParts(ch.name)?.quantity || '';
    return phase && quantity ? { key: `${quantity}|${ch.circuit ?? ''}|${ch.unit ?? ''}`, phase, quantity } : null;
  });
  collectSets(byPhase, 'phases', used, sets);
  const rest = channels.filter((ch) => !used.has(ch.name));
  const byName = groupBy(rest, (ch) => {
    const parts = nameParts(ch.name);
    if (!parts) return null;
    const quantity = quantityOfUnit(ch.unit) || parts.quantity;
    return { key: `${parts.key}|${ch.unit ?? ''}`, phase: parts.phase, quantity };
  });
  collectSets(byName, 'names', used, sets);
  return sets;
}

// Map of key to {quantity, members: {A: channel, ...}}; the first channel of a phase stays.
function groupBy(channels, classify) {
  const groups = new Map();
  for (const ch of channels) {
    const place = classify(ch);
    if (!place) continue;
    if (!groups.has(place.key)) groups.set(place.key, { quantity: place.quantity, members: {} });
    const members = groups.get(place.key).members;
    if (!members[place.phase]) members[place.phase] = ch;
  }
  return groups;
}

function collectSets(groups, from, used, sets) {
  for (const { quantity, members } of groups.values()) {
    if (!members.A || !members.B || !members.C) continue;
    const chosen = [members.A, members.B, members.C, members.N].filter(Boolean);
    if (chosen.some((ch) => used.has(ch.name))) continue;
    for (const ch of chosen) used.add(ch.name);
    sets.push(makeSet(quantity, members.A, members.B, members.C, members.N ?? null, from));
  }
}

function makeSet(quantity, a, b, c, n, from) {
  const circuit = a.circuit ?? '';
  const names = [a, b, c].map((ch) => ch.name).join('/');
  return { label: circuit ? `${circuit} ${quantity === 'current' ? 'I' : 'U'}` : names, quantity, unit: a.unit ?? '',
           circuit, a: a.name, b: b.name, c: c.name, n: n ? n.name : null, from };
}

// The operator's own set from channel names: null and a reason when it cannot be one.
export function checkSet(channels, names) {
  const [a, b, c, n] = names.map((name) => (name ? channels.find((ch) => ch.name === name) : null));
  if (!a || !b || !c) return { set: null, reason: 'pick a channel for each of A, B and C' };
  const distinct = new Set([a, b, c, n].filter(Boolean).map((ch) => ch.name));
  if (distinct.size !== [a, b, c, n].filter(Boolean).length) {
    return { set: null, reason: 'a channel stands for one phase only' };
  }
  const quantity = quantityOfUnit(a.unit) || nameParts(a.name)?.quantity || 'voltage';
  if ([b, c].some((ch) => (quantityOfUnit(ch.unit) || quantity) !== quantity)) {
    return { set: null, reason: 'the three phases of a set are all voltages or all currents' };
  }
  const set = makeSet(quantity, a, b, c, n ?? null, 'operator');
  set.label = [a, b, c].map((ch) => ch.name).join('/');
  return { set, reason: '' };
}
