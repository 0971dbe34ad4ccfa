// The measuring loops of a line end: phase to ground with k0 = (Z0 - Z1) / 3 Z1, phase to phase,
// and the loops each fault kind names; the apparent impedance V/I of a loop.
import { add, complex, isFiniteComplex, magnitude, multiply, scale } from './complex.js';
import { kOperatorA, kOperatorA2 } from './sequence.js';

export function subtract(z, w) {
  return { re: z.re - w.re, im: z.im - w.im };
}

export function conjugate(z) {
  return { re: z.re, im: -z.im };
}

// z / w; NaN parts when w is nothing.
export function divide(z, w) {
  const d = w.re * w.re + w.im * w.im;
  return { re: (z.re * w.re + z.im * w.im) / d, im: (z.im * w.re - z.re * w.im) / d };
}

// {z1, z0, k0, length}: the whole line's sequence impedances (primary ohms) and its k0; null
// without usable line data.
export function lineImpedances(line) {
  if (!line || !(line.length_km > 0)) return null;
  const z1 = complex(line.r1 * line.length_km, line.x1 * line.length_km);
  const z0 = complex(line.r0 * line.length_km, line.x0 * line.length_km);
  if (!isFiniteComplex(z1) || !isFiniteComplex(z0) || !(magnitude(z1) > 0)) return null;
  return { z1, z0, k0: scale(divide(subtract(z0, z1), z1), 1 / 3), length: line.length_km };
}

export const kAllLoops = ['A-G', 'B-G', 'C-G', 'A-B', 'B-C', 'C-A'];

// The loops a fault kind names, the first the one that measures it: a phase-to-ground fault its
// phase's ground loop, a two-phase fault (with ground or not) the loop between its phases (free
// of the fault resistance to ground), a three-phase fault A-B first. [] for a kind naming none.
export function loopsOfKind(kind) {
  const match = /^([ABC](?:-[ABC])*)(-G)?$/.exec(kind ?? '');
  if (!match) return [];
  const phases = match[1].split('-');
  const ground = !!match[2];
  if (phases.length === 1) return ground ? [`${phases[0]}-G`] : [];
  if (phases.length === 2) return [phases.join('-'), ...(ground ? phases.map((p) => `${p}-G`) : [])];
  return ['A-B', 'B-C', 'C-A'];
}

// Each phase's share of a sequence set referred to phase A: zero 1, positive 1, a², a; negative 1, a, a².
const kPositiveShare = { A: complex(1, 0), B: kOperatorA2, C: kOperatorA };
const kNegativeShare = { A: complex(1, 0), B: kOperatorA, C: kOperatorA2 };

function loopPhases(loop) {
  const [x, y] = loop.split('-');
  return y === 'G' ? { x, y: null } : { x, y };
}

// The loop's combination of per-phase values: X for X-G, X - Y for X-Y.
function combine(loop, perPhase) {
  const { x, y } = loopPhases(loop);
  return y ? subtract(perPhase[x], perPhase[y]) : perPhase[x];
}

export function isGroundLoop(loop) {
  return loop.endsWith('-G');
}

// {v, i}: the loop's voltage and current from phase phasors {A, B, C}; the current of a ground
// loop compensated with k0 (none when k0 is null).
export function loopQuantities(loop, voltages, currents, k0) {
  const v = combine(loop, voltages);
  let i = combine(loop, currents);
  if (isGroundLoop(loop) && k0) i = add(i, multiply(k0, add(currents.A, currents.B, currents.C)));
  return { v, i };
}

// What a loop's current holds of a pure negative (or positive) sequence current x of phase A.
export function loopShare(loop, x, sequence = 'negative') {
  const share = sequence === 'negative' ? kNegativeShare : kPositiveShare;
  return combine(loop, { A: multiply(share.A, x), B: multiply(share.B, x), C: multiply(share.C, x) });
}

// The apparent impedance V/I of a loop; null when its current is nothing.
export function apparentImpedance(loop, voltages, currents, k0) {
  const { v, i } = loopQuantities(loop, voltages, currents, k0);
  if (!(magnitude(i) > 0)) return null;
  const z = divide(v, i);
  return isFiniteComplex(z) ? z : null;
}
