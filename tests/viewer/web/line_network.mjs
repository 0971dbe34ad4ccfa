// The test's own solution of a fault on a line between two sources, by sequence networks: the
// phasors at both ends before and during the fault and the fault current, from which the tests
// work out every expected distance. Independent of the page's modules on purpose.

const c = (re, im = 0) => ({ re, im });
const add = (...zs) => zs.reduce((s, z) => c(s.re + z.re, s.im + z.im), c(0));
const sub = (z, w) => c(z.re - w.re, z.im - w.im);
const mul = (z, w) => c(z.re * w.re - z.im * w.im, z.re * w.im + z.im * w.re);
const div = (z, w) => {
  const d = w.re * w.re + w.im * w.im;
  return c((z.re * w.re + z.im * w.im) / d, (z.im * w.re - z.re * w.im) / d);
};
const neg = (z) => c(-z.re, -z.im);
const polar = (m, deg) => c(m * Math.cos((deg * Math.PI) / 180), m * Math.sin((deg * Math.PI) / 180));
const parallel = (z, w) => div(mul(z, w), add(z, w));
const a = polar(1, 120), a2 = polar(1, 240);

export const complexOps = { c, add, sub, mul, div, neg, polar };

// A, B, C from zero, positive and negative sequence of phase A.
function phases([x0, x1, x2]) {
  return { A: add(x0, x1, x2), B: add(x0, mul(a2, x1), mul(a, x2)), C: add(x0, mul(a, x1), mul(a2, x2)) };
}

// The sequence currents into the fault (phase A reference) for Thevenin voltage vf behind z1, z2, z0.
function faultSequenceCurrents(kind, vf, z1, z2, z0, rf) {
  const zero = c(0);
  if (kind === 'A-G') {
    const i = div(vf, add(z1, z2, z0, c(3 * rf)));
    return [i, i, i];
  }
  if (kind === 'B-C') {
    const i1 = div(vf, add(z1, z2, c(rf)));
    return [zero, i1, neg(i1)];
  }
  if (kind === 'B-C-G') {
    const z0f = add(z0, c(3 * rf));
    const i1 = div(vf, add(z1, parallel(z2, z0f)));
    return [neg(div(mul(i1, z2), add(z2, z0f))), i1, neg(div(mul(i1, z0f), add(z2, z0f)))];
  }
  // Balanced, with ground or not: no zero-sequence current flows.
  if (kind === 'A-B-C' || kind === 'A-B-C-G') return [zero, div(vf, add(z1, c(rf))), zero];
  throw new Error(`no network for ${kind}`);
}

// {S, R: {pre: {V, I}, fault: {V, I}}, faultCurrent: {A, B, C}, lineZ1}: phase phasors (RMS,
// primary volts and amperes, currents into the line at each end) of the case
// {length, z1, z0 ([r, x] per km), zs1, zs0, zr1, zr0 ([r, x] ohms), volts (phase RMS),
// loadDegrees (S leads R), m (fraction of the line from S), rf (ohms), kind}.
export function solveLine(p) {
  const Z = ([r, x], k = 1) => c(r * k, x * k);
  const zl1 = Z(p.z1, p.length), zl0 = Z(p.z0, p.length);
  const zs = [Z(p.zs0), Z(p.zs1), Z(p.zs1)], zr = [Z(p.zr0), Z(p.zr1), Z(p.zr1)];
  const zl = [zl0, zl1, zl1];
  const es = polar(p.volts, p.loadDegrees), er = polar(p.volts, 0);
  const load = div(sub(es, er), add(zs[1], zl1, zr[1]));
  const vf = sub(es, mul(add(zs[1], mul(c(p.m), zl1)), load));
  const toS = [0, 1, 2].map((k) => add(zs[k], mul(c(p.m), zl[k])));
  const toR = [0, 1, 2].map((k) => add(zr[k], mul(c(1 - p.m), zl[k])));
  const eq = [0, 1, 2].map((k) => parallel(toS[k], toR[k]));
  const iF = faultSequenceCurrents(p.kind, vf, eq[1], eq[2], eq[0], p.rf);
  const iS = [0, 1, 2].map((k) => div(mul(iF[k], toR[k]), add(toS[k], toR[k])));
  const iR = [0, 1, 2].map((k) => div(mul(iF[k], toS[k]), add(toS[k], toR[k])));
  iS[1] = add(iS[1], load);
  iR[1] = sub(iR[1], load);
  const source = [c(0), es, c(0)], sourceR = [c(0), er, c(0)];
  const vS = [0, 1, 2].map((k) => sub(source[k], mul(zs[k], iS[k])));
  const vR = [0, 1, 2].map((k) => sub(sourceR[k], mul(zr[k], iR[k])));
  const preS = { V: phases([c(0), sub(es, mul(zs[1], load)), c(0)]), I: phases([c(0), load, c(0)]) };
  const preR = { V: phases([c(0), add(er, mul(zr[1], load)), c(0)]), I: phases([c(0), neg(load), c(0)]) };
  const vFault = phases([neg(mul(eq[0], iF[0])), sub(vf, mul(eq[1], iF[1])), neg(mul(eq[2], iF[2]))]);
  return {
    S: { pre: preS, fault: { V: phases(vS), I: phases(iS) } },
    R: { pre: preR, fault: { V: phases(vR), I: phases(iR) } },
    faultCurrent: phases(iF),
    faultVoltage: vFault,  // at the fault point, phase to ground
    lineZ1: zl1,
    k0: div(sub(zl0, zl1), mul(c(3), zl1)),
  };
}

// The loop's voltage and current (ground loops compensated) of an end's phasors, its plain
// current and the loop's voltage at the fault point.
export function loopOf(loop, end, network) {
  const [x, y] = loop.split('-');
  const fv = network.faultVoltage;
  if (y === 'G') {
    const residual = add(end.I.A, end.I.B, end.I.C);
    return { v: end.V[x], i: add(end.I[x], mul(network.k0, residual)), plain: end.I[x], fv: fv[x] };
  }
  return { v: sub(end.V[x], end.V[y]), i: sub(end.I[x], end.I[y]), plain: sub(end.I[x], end.I[y]),
    fv: sub(fv[x], fv[y]) };
}

// The fraction of the line a reactance-type method gives with reference current ref: the end
// sees V = m ZL I + Vfault, so m + Im(Vfault ref*) / Im(ZL I ref*).
export function reactanceFraction(m, loopAt, lineZ1, ref) {
  const cross = (p, q) => p.im * q.re - p.re * q.im;
  return m + cross(loopAt.fv, ref) / cross(mul(lineZ1, loopAt.i), ref);
}

// The negative-sequence part of a loop's current: the loop's combination of I2, a I2, a² I2.
export function loopNegative(loop, I) {
  const i2 = mul(c(1 / 3), add(I.A, mul(a2, I.B), mul(a, I.C)));
  const share = { A: i2, B: mul(a, i2), C: mul(a2, i2) };
  const [x, y] = loop.split('-');
  return y === 'G' ? share[x] : sub(share[x], share[y]);
}

// Samples of phasor-set stages: before `fault` seconds the pre set, to `clearing` the fault set,
// then nothing on the currents and the pre voltages; {times, voltages, currents} at `rate` Hz.
export function sampleEnd(end, { rate, seconds, fault, clearing, frequency = 50 }) {
  const n = Math.round(rate * seconds);
  const times = Float64Array.from({ length: n }, (_, k) => k / rate);
  const wave = (pick) => Float64Array.from(times, (t) => {
    const z = pick(t);
    if (!z) return 0;
    const w = 2 * Math.PI * frequency * t;
    return Math.SQRT2 * (z.re * Math.cos(w) - z.im * Math.sin(w));
  });
  const stage = (t) => (t < fault - 1e-12 ? end.pre : t < clearing - 1e-12 ? end.fault : null);
  const voltages = {}, currents = {};
  for (const p of ['A', 'B', 'C']) {
    voltages[p] = wave((t) => (stage(t) ?? end.pre).V[p]);
    currents[p] = wave((t) => stage(t)?.I[p]);
  }
  return { times, voltages, currents };
}
