// Three-phase sets among the analogue channels: from the recording's phases (A, B, C and an
// optional N of one circuit component and one unit), else from the channels' names (the
// spellings of name_spellings.js: the same rest of the name around the quantity and phase).
// The kind (current or voltage) comes from the unit first, then from the name. Each channel
// belongs to at most one set; the operator may make others (checkSet).
import { nameParts, phaseLetter, quantityOfUnit } from './name_spellings.js';

export { nameParts, phaseLetter, quantityOfUnit };

// 'voltage', 'current' or '' of a channel {name, unit}: by its unit, else by its name.
export function quantityOfChannel(ch) {
  return quantityOfUnit(ch.unit) || nameParts(ch.name)?.quantity || '';
}

// channels: [{name, unit, phase, circuit}] (phase and circuit from the recording, may be empty).
// Returns [{label, quantity, unit, circuit, a, b, c, n, from}] with channel names, n null when
// the set has no neutral channel; from is 'phases' or 'names'. Labels are unique.
export function findPhaseSets(channels) {
  const used = new Set();
  const sets = [];
  const byPhase = groupBy(channels, (ch) => {
    const phase = phaseLetter(ch.phase);
    const quantity = quantityOfChannel(ch);
    return phase && quantity ? { key: `${quantity}|${ch.circuit ?? ''}|${ch.unit ?? ''}`, phase, quantity,
                                 circuit: ch.circuit ?? '' } : null;
  });
  collectSets(byPhase, 'phases', used, sets);
  const rest = channels.filter((ch) => !used.has(ch.name));
  const byName = groupBy(rest, (ch) => {
    const parts = nameParts(ch.name);
    if (!parts) return null;
    const quantity = quantityOfUnit(ch.unit) || parts.quantity;
    return { key: `${parts.key}|${ch.unit ?? ''}`, phase: parts.phase, quantity,
             circuit: ch.circuit || parts.circuit };
  });
  collectSets(byName, 'names', used, sets);
  return uniqueLabels(sets);
}

// Map of key to {quantity, circuit, members: {A: channel, ...}}; the first channel of a phase
// stays.
function groupBy(channels, classify) {
  const groups = new Map();
  for (const ch of channels) {
    const place = classify(ch);
    if (!place) continue;
    if (!groups.has(place.key)) {
      groups.set(place.key, { quantity: place.quantity, circuit: place.circuit, members: {} });
    }
    const members = groups.get(place.key).members;
    if (!members[place.phase]) members[place.phase] = ch;
  }
  return groups;
}

function collectSets(groups, from, used, sets) {
  for (const { quantity, circuit, members } of groups.values()) {
    if (!members.A || !members.B || !members.C) continue;
    const chosen = [members.A, members.B, members.C, members.N].filter(Boolean);
    if (chosen.some((ch) => used.has(ch.name))) continue;
    for (const ch of chosen) used.add(ch.name);
    sets.push(makeSet(quantity, members.A, members.B, members.C, members.N ?? null, from, circuit));
  }
}

function makeSet(quantity, a, b, c, n, from, circuit = a.circuit ?? '') {
  const names = [a, b, c].map((ch) => ch.name).join('/');
  return { label: circuit ? `${circuit} ${quantity === 'current' ? 'I' : 'U'}` : names, quantity, unit: a.unit ?? '',
           circuit, a: a.name, b: b.name, c: c.name, n: n ? n.name : null, from };
}

// Sets labelled alike (channels of one circuit field, or names alike) take their channels' names
// after the label, so that the summary's "faulted" marks one set only.
function uniqueLabels(sets) {
  const count = new Map();
  for (const s of sets) count.set(s.label, (count.get(s.label) ?? 0) + 1);
  for (const s of sets) if (count.get(s.label) > 1) s.label = `${s.label} (${s.a}/${s.b}/${s.c})`;
  return sets;
}

// The operator's own set from channel names: null and a reason when it cannot be one. quantity
// ('current' or 'voltage') is the operator's word; without it the first channel's unit or name
// decides, and a set of channels that say neither is refused.
export function checkSet(channels, names, quantity = '') {
  const [a, b, c, n] = names.map((name) => (name ? channels.find((ch) => ch.name === name) : null));
  if (!a || !b || !c) return { set: null, reason: 'pick a channel for each of A, B and C' };
  const distinct = new Set([a, b, c, n].filter(Boolean).map((ch) => ch.name));
  if (distinct.size !== [a, b, c, n].filter(Boolean).length) {
    return { set: null, reason: 'a channel stands for one phase only' };
  }
  const kind = quantity === 'current' || quantity === 'voltage' ? quantity
    : [a, b, c].map(quantityOfChannel).find(Boolean);
  if (!kind) return { set: null, reason: 'say whether the set is of currents or of voltages' };
  if ([a, b, c].some((ch) => (quantityOfUnit(ch.unit) || kind) !== kind)) {
    return { set: null, reason: 'the three phases of a set are all voltages or all currents' };
  }
  const set = makeSet(kind, a, b, c, n ?? null, 'operator');
  set.label = [a, b, c].map((ch) => ch.name).join('/');
  return { set, reason: '' };
}
