// The fault summary: when the fault began and ended, which phases it took, whether ground was
// involved, the levels of each phase and the digital changes, from the three-phase sets and the
// digital channels. Rules, with every RMS over one power-frequency cycle ending at a sample:
// - pre-fault level: a phase's RMS over the recording's first whole cycle that holds no gap and
//   8 samples or more, ending at the trigger at the latest; no decision when the recording starts
//   less than a cycle before its trigger or holds less than two cycles;
// - inception: found where a phase current's RMS rises above both 1.5 x its pre-fault level and
//   its pre-fault level plus 10 % of the set's largest RMS, or a phase voltage's RMS falls below
//   80 % of its pre-fault level; placed at the first sample of the cycle before that where the
//   phase departs from its value one cycle earlier by half the threshold's rise (as a peak);
// - clearing: found where a whole cycle after inception has every phase current's RMS back to at
//   most 1.25 x its pre-fault level (load) or 5 % of the set's largest RMS (zero), without a
//   current set every phase voltage back above 90 %; placed after the last sample from a cycle
//   before that cycle to its end that departs from its value one cycle later by half the
//   inception threshold's rise (as a peak);
// - faulted phases: the phases whose RMS between inception and clearing passes the inception
//   threshold (the current set with the largest rise; without a current set or where no current
//   rose, the voltages);
// - ground: |I0|/|I1| above 0.1 in the cycle of the largest fault current (I0 from the three
//   phase currents, 3I0 = IA + IB + IC); not decided without a current set.
import { firstAfter, fundamentalAt, oneCycleRmsSeries, spanWindow, valueAtTime } from './cycle_fourier.js';
import { sequenceComponents, sequenceRatios } from './sequence.js';
import { magnitude } from './complex.js';
import { kMinSamplesPerCycle } from './signal.js';

export const kThresholds = Object.freeze({
  currentRise: 1.5,
  currentRiseOfLargest: 0.1,
  currentBackToLoad: 1.25,
  currentBackToZero: 0.05,
  voltageDip: 0.8,
  voltageBack: 0.9,
  groundRatio: 0.1,
});

const kPhases = ['A', 'B', 'C'];

// 'trip', 'start', 'breaker' or '' from a digital channel's name.
export function digitalKind(name) {
  const n = String(name).toLowerCase();
  if (/trip|跳闸/.test(n)) return 'trip';
  if (/start|pick-?up|启动/.test(n)) return 'start';
  if (/(^|[^a-z])(cb|52[ab]?)([^a-z0-9]|$)|breaker|断路器|开关/.test(n)) return 'breaker';
  return '';
}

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

// The first sample with a whole cycle behind it, or -1.
function firstWholeCycle(times, seconds) {
  for (let e = 0; e < times.length; e++) if (spanWindow(times, e, seconds)) return e;
  return -1;
}

function largestOf(series, from = 0, to = series.length - 1) {
  let value = -Infinity, index = -1;
  for (let i = from; i <= to; i++) if (series[i] > value) { value = series[i]; index = i; }
  return { value, index };
}

function smallestOf(series, from, to) {
  let value = Infinity, index = -1;
  for (let i = from; i <= to; i++) if (series[i] < value) { value = series[i]; index = i; }
  return { value, index };
}

// The instantaneous value of the largest magnitude, signed, and its sample.
function peakOf(values) {
  let value = NaN, index = -1;
  for (let i = 0; i < values.length; i++) {
    if (Number.isFinite(values[i]) && !(Math.abs(values[i]) <= Math.abs(value))) { value = values[i]; index = i; }
  }
  return { value, index };
}

// Per phase of a set: its channel and RMS series; the set's largest RMS.
function prepareSet(set, quantity, times, frequency) {
  const phases = kPhases.map((phase) => {
    const channel = set.phases[phase];
    // A cycle holding a step of a stretch too slow to judge gives no level either.
    const rms = oneCycleRmsSeries(channel.values, times, frequency, kMinSamplesPerCycle,
                                  1 / (frequency * kMinSamplesPerCycle));
    return { phase, channel, rms };
  });
  const largest = Math.max(...phases.map((p) => largestOf(p.rms).value));
  return { set, quantity, phases, largest };
}

// The first sample where every phase of every set has a one-cycle RMS (no gap, enough samples
// in the cycle): the end of the pre-fault cycle; -1 when there is none.
function firstJudgedCycle(prepared, n) {
  for (let e = 0; e < n; e++) {
    if (prepared.every((p) => p.phases.every((q) => Number.isFinite(q.rms[e])))) return e;
  }
  return -1;
}

// The pre-fault RMS of each phase and the thresholds of the rules from it.
function setPreFault(prepared, preEnd) {
  const { quantity, phases, largest } = prepared;
  for (const p of phases) {
    p.pre = p.rms[preEnd];
    if (quantity === 'current') {
      p.onset = Math.max(kThresholds.currentRise * p.pre, p.pre + kThresholds.currentRiseOfLargest * largest);
      p.back = Math.max(kThresholds.currentBackToLoad * p.pre, kThresholds.currentBackToZero * largest);
    } else {
      p.onset = kThresholds.voltageDip * p.pre;
      p.back = kThresholds.voltageBack * p.pre;
    }
  }
}

function isOnset(p, quantity, i) {
  return quantity === 'current' ? p.rms[i] > p.onset : p.rms[i] < p.onset;
}

function isBack(p, quantity, i) {
  return quantity === 'current' ? p.rms[i] <= p.back : p.rms[i] >= p.back;
}

// {index, phase, detected}: the first sample after the pre-fault cycle where a phase's RMS passes
// its onset (detected), moved back to the first sample of the cycle before it that departs from
// the value one cycle earlier by half the threshold's peak: an RMS needs part of a cycle to rise.
function onsetOf(prepared, times, preEnd, seconds) {
  for (let i = preEnd + 1; i < prepared.phases[0].rms.length; i++) {
    const p = prepared.phases.find((q) => isOnset(q, prepared.quantity, i));
    if (p) {
      const index = departureBefore(p, times, i, seconds);
      return { index, detected: i, phase: p.phase, channel: p.channel.name, quantity: prepared.quantity };
    }
  }
  return null;
}

function departureBefore(p, times, detected, seconds) {
  const values = p.channel.values;
  const step = departureStep(p);
  for (let k = firstAfter(times, times[detected] - seconds); k < detected; k++) {
    const earlier = valueAtTime(values, times, times[k] - seconds);
    if (Math.abs(values[k] - earlier) > step) return k;
  }
  return detected;
}

// The half of a threshold's rise as a peak: how far a sample departs from a steady wave to count.
function departureStep(p) {
  return (Math.SQRT2 * Math.abs(p.onset - p.pre)) / 2;
}

// The clearing sample: the one after the last sample, from a cycle before the cycle found back
// (ending at back) to its end, that departs from its value one cycle later, in any phase; the
// start of that cycle when none does. An RMS back to load lets a little fault into its cycle,
// and a current cut at its zero crossing ends in small values: the RMS alone errs by a few ms.
function clearedAt(prepared, times, back, seconds) {
  const start = spanWindow(times, back, seconds).first;
  const top = Math.min(back, firstAfter(times, times[times.length - 1] - seconds) - 1);
  let cleared = -1;
  for (const p of prepared.phases) {
    const values = p.channel.values, step = departureStep(p);
    for (let k = top; k >= 0 && times[k] > times[start] - seconds; k--) {
      if (Math.abs(values[k] - valueAtTime(values, times, times[k] + seconds)) > step) {
        cleared = Math.max(cleared, k + 1);
        break;
      }
    }
  }
  return cleared < 0 ? start : cleared;
}

// The end sample of the first whole cycle after inception with every phase back, or -1.
function backAfter(prepared, times, inception, seconds) {
  for (let i = inception; i < times.length; i++) {
    if (times[i] - seconds < times[inception] - 1e-9) continue;
    if (prepared.phases.every((p) => isBack(p, prepared.quantity, i))) return i;
  }
  return -1;
}

// The largest RMS between two samples relative to the onset threshold: how clearly a set saw it.
function riseOf(prepared, from, to) {
  return Math.max(...prepared.phases.map((p) => (prepared.quantity === 'current'
    ? largestOf(p.rms, from, to).value / p.onset : p.onset / Math.max(1e-300, smallestOf(p.rms, from, to).value))));
}

function faultedPhases(prepared, from, to) {
  return prepared.phases.filter((p) => {
    for (let i = from; i <= to; i++) if (isOnset(p, prepared.quantity, i)) return true;
    return false;
  }).map((p) => p.phase);
}

// Sequence components of the current set in the cycle of the largest faulted-phase RMS.
function groundOf(prepared, times, frequency, from, to, faulted) {
  let best = { value: -Infinity, index: -1 };
  for (const p of prepared.phases.filter((q) => faulted.includes(q.phase))) {
    const top = largestOf(p.rms, from, to);
    if (top.value > best.value) best = top;
  }
  if (best.index < 0) return null;
  const phasors = kPhases.map((phase) =>
    fundamentalAt(prepared.set.phases[phase].values, times, best.index, frequency));
  const components = sequenceComponents(...phasors);
  if (!components) return null;
  const ratios = sequenceRatios(components);
  return { index: best.index, zero: magnitude(components.zero), positive: magnitude(components.positive),
           negative: magnitude(components.negative), residual: magnitude(components.residual),
           ratio: ratios.zero, involved: ratios.zero > kThresholds.groundRatio };
}

function phaseRows(prepared, preEnd) {
  return prepared.phases.map((p) => {
    const top = largestOf(p.rms);
    const peak = peakOf(p.channel.values);
    return { set: prepared.set.label, quantity: prepared.quantity, phase: p.phase, channel: p.channel.name,
             pre: { rms: p.pre, index: preEnd }, largest: { rms: top.value, index: top.index },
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

// input: {times (seconds, ascending), frequency, currentSets, voltageSets, digital, trigger}
// with sets {label, phases: {A, B, C: {name, values}}} and trigger the trigger's time on the
// same scale as times (or null). Returns what the rules decided and, in notes, what they could
// not.
export function summarizeFault(input) {
  const { times, frequency, currentSets = [], voltageSets = [], digital = [], trigger = null } = input;
  const seconds = 1 / frequency;
  const result = { verdict: null, faulted: [], ground: null, inception: null, clearing: null, duration: null,
                   phases: [], events: [], notes: [], thresholds: kThresholds, cycle: seconds };
  const undecided = (note) => {
    result.notes.push(note);
    result.events = digitalEvents(digital, times, null);
    return result;
  };
  if (!(frequency > 0) || times.length < 2 || times[times.length - 1] - times[0] < 2 * seconds) {
    return undecided('the recording holds less than two power-frequency cycles: no pre-fault cycle to compare with');
  }
  if (trigger !== null && Number.isFinite(trigger) && trigger - times[0] < seconds - 1e-9) {
    return undecided('the recording starts less than one cycle before its trigger: no pre-fault cycle to compare with');
  }
  if (!currentSets.length && !voltageSets.length) return undecided('no three-phase set: nothing to summarise');
  const slow = slowSteps(times, seconds);
  if (slow === times.length - 1) {
    return undecided(`fewer than ${kMinSamplesPerCycle} samples a power-frequency cycle: no RMS to judge by`);
  }
  if (slow > 0) {
    result.notes.push(`stretches with fewer than ${kMinSamplesPerCycle} samples a cycle give no RMS and are ` +
                      'not judged');
  }
  if (!currentSets.length) {
    result.notes.push('no three-phase current set: phases from the voltages, ground involvement not decided');
  }
  const prepared = [...currentSets.map((s) => prepareSet(s, 'current', times, frequency)),
                    ...voltageSets.map((s) => prepareSet(s, 'voltage', times, frequency))];
  // A first cycle with missing samples or too few of them is passed over, up to the trigger.
  const preEnd = firstJudgedCycle(prepared, times.length);
  const triggerKnown = trigger !== null && Number.isFinite(trigger);
  if (preEnd < 0 || (triggerKnown && times[preEnd] > trigger + 1e-9)) {
    return undecided(`no whole cycle ${triggerKnown ? 'before the trigger ' : ''}without missing samples and with ` +
                     `${kMinSamplesPerCycle} samples or more: no pre-fault level`);
  }
  if (preEnd !== firstWholeCycle(times, seconds)) {
    result.notes.push('the first cycle holds missing samples or too few: the pre-fault level is that of the first ' +
                      'cycle that can be judged');
  }
  for (const p of prepared) setPreFault(p, preEnd);
  result.phases = prepared.flatMap((p) => phaseRows(p, preEnd));
  const onsets = prepared.map((p) => ({ prepared: p, onset: onsetOf(p, times, preEnd, seconds) }))
    .filter((o) => o.onset);
  if (!onsets.length) {
    result.events = digitalEvents(digital, times, null);
    result.notes.push('no fault found: no phase current rose above its threshold and no phase voltage fell ' +
                      'below 80 % of its pre-fault level');
    return result;
  }
  const first = onsets.reduce((x, y) => (y.onset.index < x.onset.index ? y : x));
  result.inception = { ...first.onset, time: times[first.onset.index] };
  result.events = digitalEvents(digital, times, result.inception.time);

  // The currents judge where one of them rose; a voltage dip alone (a fault beyond this circuit)
  // is judged by the voltages that dipped.
  const risen = onsets.map((o) => o.prepared);
  const currents = risen.filter((p) => p.quantity === 'current');
  if (currentSets.length && !currents.length) {
    result.notes.push('no phase current rose above its threshold: phases from the voltages, ground involvement ' +
                      'not decided');
  }
  const judged = (currents.length ? currents : risen).reduce((x, y) =>
    (riseOf(y, first.onset.index, times.length - 1) > riseOf(x, first.onset.index, times.length - 1) ? y : x));
  const back = backAfter(judged, times, first.onset.index, seconds);
  const lastFault = back < 0 ? times.length - 1 : back;
  if (back < 0) result.notes.push('the fault is not cleared within the recording');
  else {
    const index = clearedAt(judged, times, back, seconds);
    result.clearing = { index, time: times[index], detected: back };
    result.duration = result.clearing.time - result.inception.time;
  }
  result.faulted = faultedPhases(judged, first.onset.index, lastFault);
  result.judgedSet = judged.set.label;
  if (judged.quantity === 'current') {
    result.ground = groundOf(judged, times, frequency, first.onset.index, lastFault, result.faulted);
    result.verdict = result.faulted.join('-') + (result.ground?.involved ? '-G' : '');
  } else {
    result.verdict = result.faulted.join('-');
  }
  return result;
}
