// The fault summary: every fault of the recording in time order (a reclose onto the fault, a
// second fault), each with its inception and clearing, its phases and ground, the circuit that
// carried it, its levels within its own span and the digital changes, from the three-phase sets
// and the digital channels. The rules and their thresholds are written once in fault_rules.js;
// the levels and the departure rules in fault_levels.js, phase selection in phase_selection.js.
import { firstAfter, fundamentalAt } from './cycle_fourier.js';
import { sequenceComponents, sequenceRatios } from './sequence.js';
import { magnitude } from './complex.js';
import { kMinSamplesPerCycle } from './signal.js';
import { kThresholds } from './fault_rules.js';
import { backAfter, clearedAt, departureBefore, firstJudgedCycle, judgedSpans, kPhases, largestOf, markNoise,
         onsetAfter, prepareSet, watchFrom } from './fault_levels.js';
import { faultKind, residualOnly, selectPhases, superimposed } from './phase_selection.js';
import { breakerOpenState, digitalKind } from './digital_kinds.js';

export { digitalKind, kThresholds };

const kMaxFaults = 20;  // a recording of more is summarised as far as that

// Every change of state of a digital channel: [{index, from, to}]; a run of missing samples is
// one state.
export function digitalChanges(values) {
  const changes = [];
  for (let i = 1; i < values.length; i++) {
    const a = values[i - 1], b = values[i];
    if (a !== b && !(Number.isNaN(a) && Number.isNaN(b))) changes.push({ index: i, from: a, to: b });
  }
  return changes;
}

// How many steps between samples are longer than a cycle's share of the fewest samples judged.
function slowSteps(times, seconds) {
  let slow = 0;
  for (let i = 1; i < times.length; i++) if (times[i] - times[i - 1] > seconds / kMinSamplesPerCycle + 1e-9) slow++;
  return slow;
}

// The instantaneous value of the largest magnitude within [from, to], signed, and its sample.
function peakOf(values, from, to) {
  let value = NaN, index = -1;
  for (let i = from; i <= to; i++) {
    if (Number.isFinite(values[i]) && !(Math.abs(values[i]) <= Math.abs(value))) { value = values[i]; index = i; }
  }
  return { value, index };
}

function phaseRows(p, preIndex, from, to) {
  return p.phases.map((q) => {
    const top = largestOf(q.rms, from, to);
    const peak = peakOf(q.channel.values, from, to);
    return { set: p.label, quantity: p.quantity, phase: q.phase, channel: q.channel.name,
             pre: { rms: q.rms[preIndex], index: preIndex }, largest: { rms: top.value, index: top.index },
             peak: { value: peak.value, index: peak.index } };
  });
}

function digitalEvents(digital, times, inceptionTime) {
  const events = [];
  for (const channel of digital) {
    const kind = digitalKind(channel.name);
    if (!kind) continue;
    for (const change of digitalChanges(channel.values)) {
      events.push({ channel: channel.name, kind, ...change, time: times[change.index],
                    relative: inceptionTime === null ? null : times[change.index] - inceptionTime });
    }
  }
  return events.sort((x, y) => x.index - y.index);
}

// The one-cycle phasors of a set's phases ending at sample end, or null where one is missing.
function phasorsAt(p, times, end, frequency) {
  const z = kPhases.map((phase) => fundamentalAt(p.set.phases[phase].values, times, end, frequency));
  return z.every(Boolean) ? z : null;
}

// The superimposed change of each phase {A, B, C} from the cycle ending at pre to the one ending
// at judge; null when a window is missing.
function deltasOf(p, c) {
  const fault = phasorsAt(p, c.times, c.judge, c.frequency), pre = phasorsAt(p, c.times, c.pre, c.frequency);
  if (!fault || !pre) return null;
  const seconds = c.times[c.judge] - c.times[c.pre];
  const deltas = {};
  kPhases.forEach((phase, k) => { deltas[phase] = superimposed(fault[k], pre[k], seconds, c.frequency); });
  return deltas;
}

const largestChange = (deltas) => Math.max(...kPhases.map((ph) => magnitude(deltas[ph])));
// The same in volts or amperes, to compare sets of different units.
const changeOf = (o) => largestChange(o.deltas) * o.p.scale;

// The next disturbance after sample `at`: the earliest onset of any judged set and every set
// whose own onset follows within a cycle; inception the earliest of their departures. null when
// none.
function nextOnset(c, at) {
  for (const p of c.judged) watchFrom(p, at, c.refEnd, c.largestCurrent);
  const onsets = c.judged.map((p) => ({ p, onset: onsetAfter(p, at) })).filter((o) => o.onset);
  if (!onsets.length) return null;
  const first = onsets.reduce((x, y) => (y.onset.detected < x.onset.detected ? y : x));
  const within = c.times[first.onset.detected] + c.seconds + 1e-9;
  const involved = onsets.filter((o) => c.times[o.onset.detected] <= within);
  const inception = Math.min(...involved.map((o) =>
    departureBefore(o.onset.watched, c.times, o.onset.detected, c.seconds)));
  return { involved, inception: Math.max(at + 1, inception), first };
}

// |I0|/|I1| (or |U0|/|U1|) of the set in the cycle ending at index: the judging cycle.
function groundAt(p, c, index) {
  const phasors = index < 0 ? null : phasorsAt(p, c.times, index, c.frequency);
  const components = phasors ? sequenceComponents(...phasors) : null;
  if (!components) return null;
  const ratios = sequenceRatios(components);
  return { index, zero: magnitude(components.zero), positive: magnitude(components.positive),
           negative: magnitude(components.negative), residual: magnitude(components.residual),
           ratio: ratios.zero, involved: ratios.zero > kThresholds.groundRatio, quantity: p.quantity };
}

// The clearing of a fault from the sample found back: {index, time, detected}, or null.
function clearingOf(c, inception, watched, isBack) {
  const back = backAfter(c.times, inception, c.seconds, isBack);
  if (back < 0) return null;
  const index = clearedAt(watched, c.times, back, c.seconds);
  return { index, time: c.times[index], detected: back };
}

// A fault carried by a current set: the one with the largest superimposed current.
function byCurrent(c, w, currents) {
  const chosen = currents.reduce((x, y) => (changeOf(y) > changeOf(x) ? y : x));
  const { phases } = selectPhases(chosen.deltas);
  const watched = chosen.p.phases.filter((q) => phases.includes(q.phase));
  const t = kThresholds;
  const back = clearingOf(c, w.inception, watched, (i) => watched.every((q) =>
    q.rms[i] <= Math.max(t.currentBackToLoad * q.before, t.currentBackToZero * q.rms[w.judge])));
  // A phase that rises once the faulted ones clear (a pole open, the load moved) is no evolution.
  const evolution = evolutionOf(c, w, chosen, phases, back ? back.index : c.times.length);
  // An evolving fault ends where the next phase joins; the fault it became is cleared.
  const clearing = evolution ? null : back;
  const evolvedAt = evolution ? evolution.w.inception : null;
  const last = clearing ? clearing.index : evolvedAt ?? c.times.length - 1;
  const ground = groundAt(chosen.p, c, w.judge);
  const others = currents.filter((o) => o !== chosen).map((o) => changeOf(o) / chosen.p.scale);
  const unit = chosen.p.set.unit ? ` ${chosen.p.set.unit}` : '';
  const reason = `largest superimposed current: ${largestChange(chosen.deltas).toPrecision(4)}${unit} ` +
    (others.length ? `(others at most ${Math.max(...others).toPrecision(4)}${unit})`
      : '(the only current set that rose)');
  return { chosen, phases, ground, clearing, reason, judgedBy: 'current', neutral: null, evolution, evolvedAt };
}

// A healthy phase of the faulted set that passes its onset, from its level in the fault, before
// the fault clears: the fault evolves into one judged against the same pre-fault cycle (so that
// A-G joined by B reads A-B-G); null when none does.
function evolutionOf(c, w, chosen, phases, until) {
  const t = kThresholds, p = chosen.p, { times, seconds } = c;
  let first = null;
  for (const q of p.phases.filter((x) => !phases.includes(x.phase))) {
    const before = q.rms[w.judge];
    const onset = Math.max(t.currentRise * before, before + (t.currentFloor * c.largestCurrent) / p.scale);
    for (let i = w.judge + 1; i < Math.min(until, first ? first.detected : until); i++) {
      if (q.rms[i] > onset) {
        first = { detected: i, kind: 'current', watched: { channel: q.channel, onset, before }, name: q.channel.name };
        break;
      }
    }
  }
  if (!first) return null;
  const inception = departureBefore(first.watched, times, first.detected, seconds);
  const judge = Math.min(times.length - 1, firstAfter(times, times[inception] + seconds * 1.125));
  const next = { times, frequency: c.frequency, inception, judge, pre: w.pre };
  const deltas = deltasOf(p, next);
  if (!deltas) return null;
  const evolved = { ...chosen, onset: first, deltas };
  const judged = byCurrent(c, next, [evolved]);
  const reason = `evolved from the fault on ${phases.join(', ')}; ${judged.reason}`;
  return { w: next, sets: [evolved], ...judged, reason };
}

// How deep a voltage set dipped at the judging cycle: the largest fall of a phase, as a share.
const dipOf = (p, judge) => Math.max(...p.phases.map((q) => (q.before > 0 ? 1 - q.rms[judge] / q.before : 0)));

// A fault seen by the voltages alone: the set that dipped deepest; an isolated or compensated
// neutral where the change is the neutral's; null where all three went dead (de-energised).
function byVoltage(c, w, voltages) {
  const chosen = voltages.reduce((x, y) => (dipOf(y.p, w.judge) > dipOf(x.p, w.judge) ? y : x));
  const t = kThresholds, qs = chosen.p.phases;
  const dead = (i) => qs.every((q) => q.rms[i] < t.voltageDead * q.before);
  if (dead(w.judge)) return null;
  if (residualOnly(chosen.deltas)) return isolatedNeutral(c, w, chosen);
  const { phases } = selectPhases(chosen.deltas);
  const watched = qs.filter((q) => phases.includes(q.phase));
  const clearing = clearingOf(c, w.inception, watched, (i) =>
    dead(i) || watched.every((q) => q.rms[i] >= t.voltageBack * q.before));
  const lowest = Math.min(...watched.map((q) => q.rms[w.judge] / q.before));
  const reason = `its own voltages dipped: ${phases.join(', ')} to ${(lowest * 100).toFixed(0)} % of the level before`;
  const ground = groundAt(chosen.p, c, w.judge);
  return { chosen, phases, ground, clearing, reason, judgedBy: 'voltage', neutral: null };
}

// The faulted phase: the lowest voltage; the circuit: the current set whose 3I0 changed most.
function isolatedNeutral(c, w, chosen) {
  const lowest = chosen.p.phases.reduce((x, y) => (y.rms[w.judge] / y.before < x.rms[w.judge] / x.before ? y : x));
  const r = chosen.p.residual;
  const clearing = clearingOf(c, w.inception, [r], (i) => r.rms[i] <= r.onset);
  const ground = { ...groundAt(chosen.p, c, w.judge), involved: true };
  const residualChange = (p) => {
    const d = deltasOf(p, w);
    return d ? magnitude({ re: d.A.re + d.B.re + d.C.re, im: d.A.im + d.B.im + d.C.im }) * p.scale : -1;
  };
  const currents = c.judged.filter((p) => p.quantity === 'current');
  const carrier = currents.length ? currents.reduce((x, y) => (residualChange(y) > residualChange(x) ? y : x)) : null;
  const reason = `3U0 rose to ${r.rms[w.judge].toPrecision(4)} (from ${r.before.toPrecision(4)}) with the ` +
    'phase-to-phase voltages unchanged' +
    (carrier ? `; largest change of 3I0: ${residualChange(carrier).toPrecision(4)}` : '');
  return { chosen, carrier, phases: [lowest.phase], ground, clearing, reason, judgedBy: 'residual',
           neutral: 'isolated or compensated' };
}

// The fault found at `found`, judged on the cycle ending 1.125 cycles after inception (clear of
// an inception placed a sample late) against the cycle ending just before it.
function judgeFault(c, found) {
  const { times, seconds } = c;
  const inception = found.inception;
  const judge = Math.min(times.length - 1, firstAfter(times, times[inception] + seconds * 1.125));
  const w = { times, frequency: c.frequency, inception, judge, pre: Math.max(c.refEnd, inception - 1) };
  const sets = found.involved.map((o) => ({ ...o, deltas: deltasOf(o.p, w) })).filter((o) => o.deltas);
  const currents = sets.filter((o) => o.onset.kind === 'current');
  // 3U0 alone is a fault where the neutral moved; a phase's own change must pass the dip rule.
  const dipped = (p) => p.phases.some((q) => q.live && q.rms[judge] < q.onset);
  const voltages = sets.filter((o) => o.p.quantity === 'voltage' &&
                                      (o.onset.kind === 'voltage' || dipped(o.p) || residualOnly(o.deltas)));
  if (currents.length) return { w, sets, ...byCurrent(c, w, currents) };
  const judged = voltages.length ? byVoltage(c, w, voltages) : null;
  return judged ? { w, sets, ...judged } : { w, sets, deenergised: voltages.length > 0 };
}

// The set of the other quantity of the same circuit, by label, or null.
function partnerOf(c, p, quantity) {
  if (p.quantity === quantity) return p.label;
  return (p.circuit && c.prepared.find((x) => x.quantity === quantity && x.circuit === p.circuit)?.label) || null;
}

function faultRecord(c, judged, n) {
  const { w, chosen, phases, ground, clearing } = judged;
  const { times, seconds } = c;
  const carrier = judged.carrier ?? chosen.p;
  const inceptionTime = times[w.inception];
  const first = firstAfter(times, inceptionTime + seconds - 2e-9);
  // The steady span: from a cycle after inception to a cycle before clearing (or the end), clear
  // of the transients at both ends; the cycles that lie wholly inside it are judged steady.
  const endTime = clearing ? clearing.time : judged.evolvedAt !== null && judged.evolvedAt !== undefined
    ? times[judged.evolvedAt] : null;
  const end = endTime !== null ? firstAfter(times, endTime - seconds + 2e-9) - 1 : times.length - 1;
  const last = Math.min(end, times.length - 1);
  const onset = chosen.onset;
  return {
    n, kind: faultKind(phases, judged.neutral ? true : ground?.involved ?? null), faulted: phases,
    ground: judged.neutral ? true : ground?.involved ?? null, groundRatio: ground, neutral: judged.neutral,
    inception: { index: w.inception, time: inceptionTime, detected: onset.detected, channel: onset.name,
                 quantity: onset.kind },
    clearing, duration: clearing ? clearing.time - inceptionTime : null,
    circuit: carrier.circuit, currentSet: partnerOf(c, carrier, 'current'),
    voltageSet: partnerOf(c, chosen.p, 'voltage'),
    judgedSet: chosen.p.label, judgedBy: judged.judgedBy, reason: judged.reason,
    steady: first <= last ? { first, last } : null, preIndex: w.pre, judgeIndex: w.judge,
    seen: judged.sets.map((o) => ({ label: o.p.label, quantity: o.p.quantity, change: largestChange(o.deltas),
                                    unit: o.p.set.unit ?? '' })),
    phases: c.judged.flatMap((p) => phaseRows(p, w.pre, w.inception, clearing ? clearing.index
      : judged.evolvedAt ?? times.length - 1)),
    evolvedAt: judged.evolvedAt ?? null,
    events: [],
  };
}

// The first sample from `at` on where every judged phase has a level, or -1.
function levelledFrom(c, at) {
  for (let i = at; i < c.times.length; i++) {
    if (c.judged.every((p) => p.phases.every((q) => Number.isFinite(q.rms[i])))) return i;
  }
  return -1;
}

// Every fault in time order: after each clearing the search goes on a cycle later, from the
// levels there.
function findFaults(c) {
  const faults = [];
  let at = c.refEnd;
  while (at >= 0 && faults.length < kMaxFaults) {
    const found = nextOnset(c, at);
    if (!found) break;
    const judged = judgeFault(c, found);
    if (!judged.chosen) {
      if (judged.deenergised) {
        c.notes.push(`de-energised at sample ${found.inception} (all three voltages below ` +
                     `${kThresholds.voltageDead * 100} %): not a fault without a current that rose`);
      }
      at = levelledFrom(c, judged.w.judge);
      continue;
    }
    let fault = faultRecord(c, judged, faults.length + 1);
    faults.push(fault);
    for (let e = judged.evolution; e && faults.length < kMaxFaults; e = e.evolution) {
      fault = faultRecord(c, e, faults.length + 1);
      faults.push(fault);
    }
    if (!fault.clearing) break;
    at = levelledFrom(c, firstAfter(c.times, fault.clearing.time + 1.125 * c.seconds));
  }
  return faults;
}

// Each fault's digital changes (from its inception to the next fault's) and the breaker's first
// opening and the closing after it, in seconds from inception.
function attachEvents(faults, digital, times) {
  faults.forEach((f, k) => {
    const end = k + 1 < faults.length ? faults[k + 1].inception.index : times.length;
    f.events = digitalEvents(digital, times, f.inception.time)
      .filter((e) => e.index >= f.inception.index && e.index < end);
    const breaker = f.events.filter((e) => e.kind === 'breaker');
    const open = breaker.find((e) => e.to === breakerOpenState(e.channel));
    const close = open && breaker.find((e) => e.index > open.index && e.to !== breakerOpenState(e.channel));
    f.breakerOpen = open ? open.relative : null;
    f.breakerClose = close ? close.relative : null;
  });
}

// Every circuit with its sets, what it is and why: faulted (it carried a fault), healthy (with
// the largest change it saw) or not judged (noise).
function circuitsOf(c, faults) {
  const byName = new Map();
  for (const p of c.prepared) {
    const name = p.circuit || p.label;
    if (!byName.has(name)) byName.set(name, { circuit: name, sets: [] });
    byName.get(name).sets.push(p);
  }
  return [...byName.values()].map(({ circuit, sets }) => {
    const entry = { circuit, currentSet: sets.find((p) => p.quantity === 'current')?.label ?? null,
                    voltageSet: sets.find((p) => p.quantity === 'voltage')?.label ?? null };
    const carried = faults.filter((f) => f.circuit ? f.circuit === circuit
      : sets.some((p) => p.label === f.currentSet || p.label === f.judgedSet));
    if (carried.length) {
      return { ...entry, status: 'faulted', reason: carried.map((f) => `fault ${f.n}: ${f.reason}`).join('; ') };
    }
    if (sets.every((p) => p.noise)) {
      return { ...entry, status: 'not judged (noise)',
               reason: `largest RMS ${Math.max(...sets.map((p) => p.largest)).toPrecision(3)}, below ` +
                 `${kThresholds.noiseShare * 100} % of the largest level of its kind` };
    }
    const seen = faults.flatMap((f) => f.seen.filter((s) => sets.some((p) => p.label === s.label)));
    const change = seen.length ? Math.max(...seen.map((s) => s.change)) : 0;
    const unit = seen[0]?.unit ? ` ${seen[0].unit}` : '';
    const saw = `superimposed change at most ${change.toPrecision(4)}${unit}, less than the faulted one's`;
    return { ...entry, status: 'healthy', reason: seen.length ? saw : 'no change past its thresholds' };
  });
}

// The reasons the rules cannot run at all, '' when they can.
function refusalOf(times, frequency, currentSets, voltageSets) {
  const seconds = 1 / frequency;
  if (!(frequency > 0) || times.length < 2 || times[times.length - 1] - times[0] < 2 * seconds) {
    return 'the recording holds less than two power-frequency cycles: no pre-fault cycle to compare with';
  }
  if (!currentSets.length && !voltageSets.length) return 'no three-phase set: nothing to summarise';
  if (slowSteps(times, seconds) === times.length - 1) {
    return `fewer than ${kMinSamplesPerCycle} samples a power-frequency cycle: no RMS to judge by`;
  }
  return '';
}

// The reference cycle's end, or -1 with the reason in notes. A trigger within the first cycle
// (the recording starts at it) leaves the reference to the data; a trigger later than that with
// no judged cycle before it means the pre-fault part cannot be judged.
function referenceOf(c, trigger) {
  const refEnd = firstJudgedCycle(c.prepared, c.times.length);
  const known = trigger !== null && Number.isFinite(trigger);
  const atStart = known && trigger - c.times[0] < c.seconds - 1e-9;
  if (refEnd < 0 || (known && !atStart && c.times[refEnd] > trigger + 1e-9)) {
    c.notes.push(`no whole cycle ${known ? 'before the trigger ' : ''}without missing samples and with ` +
                 `${kMinSamplesPerCycle} samples or more: no pre-fault level`);
    return -1;
  }
  if (atStart) {
    c.notes.push('the recording starts at its trigger: the first whole cycle is the reference and the fault is ' +
                 'looked for in the data; a fault already under way in that cycle is not seen');
  } else if (refEnd !== firstAfter(c.times, c.times[0] + c.seconds - 2e-9)) {
    c.notes.push('the first cycle holds missing samples or too few: the pre-fault level is that of the first ' +
                 'cycle that can be judged');
  }
  return refEnd;
}

function emptyResult(seconds) {
  return { verdict: null, faulted: [], ground: null, inception: null, clearing: null, duration: null, phases: [],
           events: [], notes: [], thresholds: kThresholds, cycle: seconds, faults: [], circuits: [],
           faultedCircuit: null, preFault: null, judgedSet: null };
}

// The first fault's fields at the top, as the page has always read them.
function firstFaultFields(result, f) {
  Object.assign(result, { verdict: f.kind, faulted: f.faulted, ground: f.groundRatio,
                          inception: { ...f.inception, phase: f.faulted[0] }, clearing: f.clearing,
                          duration: f.duration, phases: f.phases, judgedSet: f.judgedSet, faultedCircuit: f.circuit,
                          preFault: { index: f.preIndex } });
  if (f.evolvedAt !== null) result.notes.push(`fault 1 evolved into fault 2 at sample ${f.evolvedAt}: see the list`);
  else if (!f.clearing) result.notes.push('the fault is not cleared within the recording');
}

function whatIsMissing(c, input, faults) {
  const { currentSets = [] } = input;
  const noise = c.prepared.filter((p) => p.noise).map((p) => p.label);
  if (noise.length) c.notes.push(`not judged (noise): ${noise.join(', ')}`);
  if (!currentSets.length) c.notes.push('no three-phase current set: phases and ground from the voltages (U0/U1)');
  else if (faults.some((f) => f.judgedBy !== 'current')) {
    c.notes.push('no phase current rose above its threshold: phases and ground from the voltages (a fault beyond ' +
                 'this circuit, or an isolated or compensated neutral)');
  }
  if (faults.some((f) => !f.steady)) {
    c.notes.push('a fault shorter than two cycles: no steady cycle in it, and its phases are judged on a cycle ' +
                 'that may hold part of its clearing');
  }
}

// input: {times (seconds, ascending), frequency, currentSets, voltageSets, digital, trigger} with
// sets {label, circuit, phases: {A, B, C: {name, values}}, n?} and trigger the trigger's time on
// the same scale as times (or null). Returns what the rules decided and, in notes, what they
// could not.
export function summarizeFault(input) {
  const { times, frequency, currentSets = [], voltageSets = [], digital = [], trigger = null } = input;
  const seconds = 1 / frequency;
  const result = emptyResult(seconds);
  const refusal = refusalOf(times, frequency, currentSets, voltageSets);
  if (refusal) {
    result.notes.push(refusal);
    result.events = digitalEvents(digital, times, null);
    return result;
  }
  const spans = judgedSpans(times, frequency);
  const c = { times, frequency, seconds, notes: result.notes,
              prepared: [...currentSets.map((s) => prepareSet(s, 'current', times, spans)),
                         ...voltageSets.map((s) => prepareSet(s, 'voltage', times, spans))] };
  if (slowSteps(times, seconds) > 0) {
    result.notes.push(`stretches with fewer than ${kMinSamplesPerCycle} samples a cycle give no RMS and are ` +
                      'not judged');
  }
  c.refEnd = referenceOf(c, trigger);
  if (c.refEnd < 0) {
    result.events = digitalEvents(digital, times, null);
    return result;
  }
  markNoise(c.prepared, c.refEnd);
  c.judged = c.prepared.filter((p) => !p.noise);
  c.largestCurrent = Math.max(0, ...c.judged.filter((p) => p.quantity === 'current').map((p) => p.largest * p.scale));
  const faults = findFaults(c);
  attachEvents(faults, digital, times);
  result.faults = faults;
  result.circuits = circuitsOf(c, faults);
  whatIsMissing(c, input, faults);
  if (!faults.length) {
    result.phases = c.judged.flatMap((p) => phaseRows(p, c.refEnd, 0, times.length - 1));
    result.events = digitalEvents(digital, times, null);
    result.notes.push('no fault found: no phase current rose above its threshold, no live phase voltage fell ' +
                      `below ${kThresholds.voltageDip * 100} % of its level before and no 3U0 rose`);
    return result;
  }
  firstFaultFields(result, faults[0]);
  result.events = digitalEvents(digital, times, faults[0].inception.time);
  return result;
}
