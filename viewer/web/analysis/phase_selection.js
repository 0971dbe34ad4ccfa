// Phase selection as a relay's superimposed-quantity selector does it: from the change of each
// phase's phasor between the cycle before inception and a cycle in the fault (pre-fault phasors
// turned on to the fault cycle's instant), never from a level of the whole recording.
import { add, magnitude, multiply, polar, scale } from './complex.js';
import { sequenceComponents } from './sequence.js';
import { kThresholds } from './fault_rules.js';

const kPhases = ['A', 'B', 'C'];

// The change X(fault) - X(pre) of one phase, X(pre) turned on by the time between the two
// windows' ends at the power frequency (phasors are taken at their window's last sample).
export function superimposed(fault, pre, seconds, frequency) {
  if (!fault || !pre) return null;
  const turned = multiply(pre, polar(1, 360 * frequency * seconds));
  return add(fault, scale(turned, -1));
}

// {phases, single, loopRatio, loops, changes}: deltas {A, B, C} of complex changes. single is the
// phase of a phase-to-ground fault or ''; phases the faulted ones in A, B, C order.
export function selectPhases(deltas, t = kThresholds) {
  const changes = kPhases.map((p) => magnitude(deltas[p]));
  const loops = [['A', 'B', 'C'], ['B', 'C', 'A'], ['C', 'A', 'B']].map(([x, y, outside]) =>
    ({ outside, size: magnitude(add(deltas[x], scale(deltas[y], -1))) }));
  const largest = Math.max(...loops.map((l) => l.size));
  const smallest = loops.reduce((a, b) => (b.size < a.size ? b : a));
  const loopRatio = largest > 0 ? smallest.size / largest : NaN;
  if (loopRatio < t.singlePhaseLoop) {
    return { phases: [smallest.outside], single: smallest.outside, loopRatio, loops, changes };
  }
  const top = Math.max(...changes);
  const phases = kPhases.filter((p, k) => top > 0 && changes[k] >= t.phaseShare * top);
  return { phases, single: '', loopRatio, loops, changes };
}

// True when the changes are the neutral moving: positive and negative sequences small beside the
// zero sequence (a ground fault of an isolated or compensated system).
export function residualOnly(deltas, t = kThresholds) {
  const c = sequenceComponents(deltas.A, deltas.B, deltas.C);
  if (!c) return false;
  const zero = magnitude(c.zero);
  return zero > 0 && magnitude(c.positive) < t.residualOnly * zero && magnitude(c.negative) < t.residualOnly * zero;
}

// The kind's text: phases in A, B, C order, '-G' where ground is involved.
export function faultKind(phases, ground) {
  return phases.join('-') + (ground ? '-G' : '');
}
