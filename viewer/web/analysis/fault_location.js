// The distance to a fault from one line end by five single-ended methods, and from both ends by
// the negative-sequence method that needs no time alignment; per cycle across the fault, the
// value and spread over its steady cycles, the quoted method by a stated rule, refusals with reasons.
import { add, complex, isFiniteComplex, magnitude, multiply, polar, scale } from './complex.js';
import { fundamentalAt, firstAfter } from './cycle_fourier.js';
import { sequenceComponents } from './sequence.js';
import {
  apparentImpedance, conjugate, divide, isGroundLoop, kAllLoops, lineImpedances, loopQuantities, loopShare,
  loopsOfKind, subtract,
} from './loop_impedance.js';

export const kMethods = ['simple reactance', 'Takagi', 'modified Takagi', 'negative-sequence Takagi', 'Eriksson',
  'two-ended negative-sequence'];

export const kQuoteRule = 'the two-ended method when the other end recorded the fault (it needs neither the fault ' +
  'resistance nor the sources); otherwise negative-sequence Takagi for an unbalanced fault (the negative-sequence ' +
  'network carries no load and its sources are nearly homogeneous), Takagi for a three-phase one; the first of ' +
  'these that is not refused, else the simple reactance';

const kStepsPerCycle = 4;   // window ends a quarter cycle apart
const kOutside = 1.5;       // beyond 150 % of the line: outside
const kTolerance = 1e-9;

// A fault of all three phases is balanced (no negative or zero sequence to speak of, with ground
// or not); ground counts where it drives a zero-sequence current, in an unbalanced fault.
function faultTraits(kind) {
  const balanced = kind.replace(/-G$/, '').split('-').length === 3;
  return { balanced, ground: /-G$/.test(kind) && !balanced };
}

// Im(a · conj(b)).
function crossIm(a, b) {
  return a.im * b.re - a.re * b.im;
}

// m = Im(V · conj(ref)) / Im(Z1L · I · conj(ref)): the fault resistance term Rf·IF drops out
// when IF is in phase with ref.
function reactanceWith(ref, q, z1) {
  if (!isFiniteComplex(ref) || !(magnitude(ref) > 0)) return NaN;
  return crossIm(q.v, ref) / crossIm(multiply(z1, q.i), ref);
}

// The real roots of m² - k1 m + k2 = 0.
function quadraticRoots(a, b, c) {
  if (Math.abs(a) < kTolerance * (Math.abs(b) + Math.abs(c))) return b !== 0 ? [-c / b] : [];
  const d = b * b - 4 * a * c;
  if (d < 0) return [];
  const s = Math.sqrt(d);
  return [(-b + s) / (2 * a), (-b - s) / (2 * a)];
}

// The root nearest the line (distance to [0, 1] smallest); NaN when none.
function rootOnLine(roots) {
  const off = (m) => (m < 0 ? -m : m > 1 ? m - 1 : 0);
  let best = NaN;
  for (const m of roots) if (Number.isFinite(m) && (!Number.isFinite(best) || off(m) < off(best))) best = m;
  return best;
}

// The fault-current proxy and source impedance of an end: the negative sequence of an unbalanced
// fault, the superimposed positive sequence of a balanced one. {iRef (phase A's), zSource}.
function sourceOf(snapshot, balanced) {
  if (!balanced) {
    const { V, I } = snapshot.seq;
    if (!(magnitude(I.negative) > 0)) return null;
    return { iRef: I.negative, zSource: scale(divide(V.negative, I.negative), -1), sequence: 'negative' };
  }
  if (!snapshot.preSeq) return null;
  const dv = subtract(snapshot.seq.V.positive, snapshot.preSeq.V.positive);
  const di = subtract(snapshot.seq.I.positive, snapshot.preSeq.I.positive);
  if (!(magnitude(di) > 0)) return null;
  return { iRef: di, zSource: scale(divide(dv, di), -1), sequence: 'positive' };
}

// Eriksson: with IF = Iref (ZS + ZL + ZR) / ((1 - m) ZL + ZR) (real factors aside),
// (u - m)(p - m) = Rf·w, u = V/(I ZL), p = 1 + ZR/ZL, w = Iref (ZS + ZL + ZR)/(I ZL²); the
// imaginary part gives Rf, the real part a quadratic in m.
function eriksson(loop, q, z1, local, zRemote) {
  const iRef = loopShare(loop, local.iRef, local.sequence);
  const u = divide(q.v, multiply(q.i, z1));
  const p = add(complex(1, 0), divide(zRemote, z1));
  const w = divide(multiply(iRef, add(local.zSource, z1, zRemote)), multiply(q.i, multiply(z1, z1)));
  if (!(Math.abs(w.im) > 0)) return NaN;
  const up = multiply(u, p), sum = add(u, p), ratio = w.re / w.im;
  const k1 = sum.re - ratio * sum.im, k2 = up.re - ratio * up.im;
  const rf = (m) => (up.im - sum.im * m) / w.im;
  // A root with a negative fault resistance is no fault; rounding of the samples leaves a true
  // Rf of 0 a little below, so down to 1 % of the line's impedance counts as 0.
  const roots = quadraticRoots(1, -k1, k2).filter((m) => rf(m) >= -0.01 * magnitude(z1));
  return rootOnLine(roots);
}

// Two ends, no alignment: |IS| |m ZL + ZS| = |IR| |(1 - m) ZL + ZR| with each end's own source
// impedance -V/I of the sequence it measures; only magnitudes cross between the recordings.
function twoEnded(z1, local, remote) {
  const A = magnitude(local.iRef) ** 2, B = magnitude(remote.iRef) ** 2;
  const zl2 = magnitude(z1) ** 2;
  const far = add(z1, remote.zSource);
  const re = (x, y) => x.re * y.re + x.im * y.im;  // Re(x · conj(y))
  const a = (A - B) * zl2;
  const b = 2 * (A * re(z1, local.zSource) + B * re(z1, far));
  const c = A * magnitude(local.zSource) ** 2 - B * magnitude(far) ** 2;
  return rootOnLine(quadraticRoots(a, b, c));
}

// The phasors of one window ending at sample end, null when any is missing.
function snapshotAt(input, end, pre) {
  const phase = (set) => {
    const out = {};
    for (const p of ['A', 'B', 'C']) {
      out[p] = fundamentalAt(set[p], input.times, end, input.frequency, 1);
      if (!out[p]) return null;
    }
    return out;
  };
  const V = phase(input.voltages), I = phase(input.currents);
  if (!V || !I) return null;
  const snapshot = { end, time: input.times[end], V, I, seq: { V: seqOf(V), I: seqOf(I) } };
  if (pre) {
    // The pre-fault phasors turned to this window's time reference, at the nominal frequency.
    const turn = polar(1, (360 * input.frequency * (input.times[end] - pre.time)) % 360);
    const rotate = (set) => ({ A: multiply(set.A, turn), B: multiply(set.B, turn), C: multiply(set.C, turn) });
    snapshot.pre = { V: rotate(pre.V), I: rotate(pre.I) };
    snapshot.preSeq = { V: seqOf(snapshot.pre.V), I: seqOf(snapshot.pre.I) };
  }
  return snapshot;
}

function seqOf(set) {
  return sequenceComponents(set.A, set.B, set.C);
}

// Every single-ended (and with remote, the two-ended) distance of one window, as fractions of
// the line: {method: m} with NaN where a method cannot give one.
function fractionsAt(loop, kind, snapshot, lineZ, remoteSnapshot) {
  const q = loopQuantities(loop, snapshot.V, snapshot.I, lineZ.k0);
  const z1 = lineZ.z1;
  const { balanced, ground } = faultTraits(kind);
  const out = {};
  out['simple reactance'] = divide(q.v, q.i).im / z1.im;
  out['Takagi'] = NaN;
  if (snapshot.pre) {
    const raw = loopQuantities(loop, snapshot.V, snapshot.I, null).i;
    const before = loopQuantities(loop, snapshot.pre.V, snapshot.pre.I, null).i;
    out['Takagi'] = reactanceWith(subtract(raw, before), q, z1);
  }
  out['modified Takagi'] = ground ? reactanceWith(snapshot.seq.I.residual, q, z1) : NaN;
  out['negative-sequence Takagi'] = balanced ? NaN : reactanceWith(loopShare(loop, snapshot.seq.I.negative), q, z1);
  const local = sourceOf(snapshot, balanced);
  const remote = remoteSnapshot ? sourceOf(remoteSnapshot, balanced) : null;
  out['Eriksson'] = local ? eriksson(loop, q, z1, local, remote ? remote.zSource : local.zSource) : NaN;
  out['two-ended negative-sequence'] = local && remote ? twoEnded(z1, local, remote) : NaN;
  return out;
}

// Sample indexes a quarter cycle apart whose one-cycle windows end within [fromTime, toTime].
function windowEnds(times, fromTime, toTime, frequency) {
  const ends = [];
  const step = 1 / (frequency * kStepsPerCycle);
  for (let t = fromTime; t <= toTime + kTolerance; t += step) {
    const k = Math.min(times.length - 1, firstAfter(times, t - 1e-7) - 1);
    const index = k >= 0 && Math.abs(times[k] - t) > Math.abs((times[k + 1] ?? Infinity) - t) ? k + 1 : k;
    if (index >= 1 && index < times.length && ends[ends.length - 1] !== index) ends.push(index);
  }
  return ends;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const n = sorted.length;
  return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

// The pre-fault phasors of an end: {time, V, I} of the cycle ending at preFault.index, or null.
function preFaultOf(input) {
  const index = input.preFault?.index;
  if (!Number.isInteger(index)) return null;
  const at = (set) => {
    const out = {};
    for (const p of ['A', 'B', 'C']) {
      out[p] = fundamentalAt(set[p], input.times, index, input.frequency, 1);
      if (!out[p]) return null;
    }
    return out;
  };
  const V = at(input.voltages), I = at(input.currents);
  return V && I ? { time: input.times[index], V, I } : null;
}

function hasPhases(set) {
  return !!set && ['A', 'B', 'C'].every((p) => set[p] && set[p].length);
}

// The fault's span: {inception, clearing (time), steadyFrom, steadyTo} in seconds.
function faultSpan(input) {
  const { times, fault } = input;
  const last = times[times.length - 1];
  const inception = fault.inception.time;
  // The last sample of the fault: the one before clearing's first sample.
  const clearing = fault.clearing ? times[Math.max(0, fault.clearing.index - 1)] : last;
  const steady = fault.steady ?? {};
  const steadyFrom = Number.isInteger(steady.first) ? times[steady.first] : inception + 1 / input.frequency;
  const steadyTo = Number.isInteger(steady.last) ? times[steady.last] : clearing - 1 / input.frequency;
  return { inception, clearing, steadyFrom, steadyTo, last };
}

// The apparent impedance of every loop, from a cycle before inception to a cycle after clearing.
function apparentTrajectories(input, span, k0) {
  const cycle = 1 / input.frequency;
  const ends = windowEnds(input.times, Math.max(input.times[0] + cycle, span.inception - cycle),
    Math.min(span.last, span.clearing + cycle), input.frequency);
  const loops = {};
  for (const loop of kAllLoops) loops[loop] = [];
  for (const end of ends) {
    const snapshot = snapshotAt(input, end, null);
    if (!snapshot) continue;
    for (const loop of kAllLoops) {
      const z = apparentImpedance(loop, snapshot.V, snapshot.I, k0);
      if (z) loops[loop].push({ time: snapshot.time, r: z.re, x: z.im });
    }
  }
  return loops;
}

// The remote end's snapshot the same time after its own inception as the local one; the remote
// recording's clock is never compared with the local one.
function remoteSnapshotFor(remote, remoteSpan, remotePre, sinceInception) {
  const t = Math.min(remoteSpan.steadyTo, Math.max(remoteSpan.steadyFrom + 1 / remote.frequency,
    remoteSpan.inception + sinceInception));
  const ends = windowEnds(remote.times, t, t, remote.frequency);
  return ends.length ? snapshotAt(remote, ends[0], remotePre) : null;
}

function quote(methods, refused) {
  const order = ['two-ended negative-sequence', 'negative-sequence Takagi', 'Takagi', 'simple reactance'];
  for (const name of order) {
    const method = methods.find((m) => m.name === name);
    if (method && !refused.has(name)) return { name, rule: kQuoteRule };
  }
  return null;
}

// The distance to the fault. input: {times, frequency, fault, preFault, currents, voltages,
// line, remote?, loop?}, values in primary amperes and volts. Returns {loop, methods, quoted,
// apparent, apparentLoops, refusals, line}; see INTERFACE-24-25 for the fields.
export function locateFault(input) {
  const refusals = [];
  const result = { loop: null, methods: [], quoted: null, apparent: [], apparentLoops: {}, refusals };
  const fault = input.fault;
  if (!hasPhases(input.currents)) refusals.push('no current set: the faulted circuit has no three-phase currents');
  if (!hasPhases(input.voltages)) refusals.push('no voltages: the faulted circuit has no three-phase voltages');
  if (!fault || refusals.length) return result;
  const named = loopsOfKind(fault.kind);
  if (!named.length) {
    refusals.push(`the fault kind ${fault.kind} names no loop`);
    return result;
  }
  const loop = input.loop ?? named[0];
  if (!named.includes(loop)) {
    refusals.push(`the loop ${loop} is not one the fault kind ${fault.kind} names (${named.join(', ')})`);
    return result;
  }
  result.loop = loop;
  const lineZ = lineImpedances(input.line);
  const span = faultSpan(input);
  result.apparentLoops = apparentTrajectories(input, span, lineZ ? lineZ.k0 : null);
  result.apparent = result.apparentLoops[loop];
  if (!lineZ) {
    refusals.push('no line data: the apparent impedance only');
    return result;
  }
  const cycle = 1 / input.frequency;
  const steadySeconds = span.steadyTo - span.steadyFrom;
  const pre = preFaultOf(input);
  const remote = input.remote && hasPhases(input.remote.voltages) && hasPhases(input.remote.currents) &&
    input.remote.fault ? input.remote : null;
  const remoteSpan = remote ? faultSpan(remote) : null;
  const remotePre = remote ? preFaultOf(remote) : null;
  const ends = windowEnds(input.times, span.inception + cycle, Math.min(span.clearing, span.last), input.frequency);
  const rows = [];
  for (const end of ends) {
    const snapshot = snapshotAt(input, end, pre);
    if (!snapshot) continue;
    const remoteSnapshot = remote
      ? remoteSnapshotFor(remote, remoteSpan, remotePre, snapshot.time - span.inception) : null;
    const steady = snapshot.time - cycle >= span.steadyFrom - kTolerance && snapshot.time <= span.steadyTo + kTolerance;
    rows.push({ time: snapshot.time, steady, m: fractionsAt(loop, fault.kind, snapshot, lineZ, remoteSnapshot) });
  }
  const refused = new Set();
  const refuse = (name, why) => { refused.add(name); refusals.push(`${name}: ${why}`); };
  const tooShort = steadySeconds < 2 * cycle - kTolerance;
  if (tooShort) {
    const cycles = (steadySeconds / cycle).toFixed(2);
    refusals.push(`fewer than two steady cycles (${cycles} between inception and clearing)`);
  }
  for (const name of kMethods) {
    const perCycle = rows.filter((r) => Number.isFinite(r.m[name]))
      .map((r) => ({ time: r.time, km: r.m[name] * lineZ.length }));
    const steadyKm = rows.filter((r) => r.steady && Number.isFinite(r.m[name])).map((r) => r.m[name] * lineZ.length);
    if (name === 'two-ended negative-sequence' && !remote) continue;
    const why = whyNone(name, fault.kind, pre, remote);
    if (!steadyKm.length) {
      if (!tooShort) refuse(name, why ?? 'no steady cycle gives a value');
      else refused.add(name);
      if (why && tooShort) refusals.push(`${name}: ${why}`);
      continue;
    }
    const km = median(steadyKm);
    const fraction = (km * 1) / lineZ.length;
    const ohms = scale(lineZ.z1, fraction);
    const method = { name, km, ohms: { r: ohms.re, x: ohms.im },
      spread: { min: Math.min(...steadyKm), max: Math.max(...steadyKm) },
      perCycle };
    if (name === 'Eriksson') {
      method.remoteSource = remote ? 'from the other end\'s recording' : 'assumed equal to the local source';
    }
    // A three-phase fault has no negative sequence: these two take the superimposed positive one.
    if (name === 'Eriksson' || name === 'two-ended negative-sequence') {
      method.sequence = faultTraits(fault.kind).balanced ? 'superimposed positive' : 'negative';
    }
    result.methods.push(method);
    if (tooShort) refused.add(name);
    else if (fraction < 0 || fraction > kOutside) {
      refuse(name, `${km.toFixed(2)} km is outside the line (0..150 % of ${lineZ.length} km)`);
    }
  }
  result.quoted = tooShort ? null : quote(result.methods, refused);
  result.refused = [...refused];
  return result;
}

// Why a method gives no value for this fault, or null when it should have one.
function whyNone(name, kind, pre, remote) {
  const { balanced, ground } = faultTraits(kind);
  if (name === 'Takagi' && !pre) return 'no pre-fault cycle for the superimposed current';
  if (name === 'modified Takagi' && !ground) {
    return balanced ? 'no zero-sequence current in a three-phase fault'
      : 'no zero-sequence current: the fault has no ground';
  }
  if (name === 'negative-sequence Takagi' && balanced) return 'no negative-sequence current in a three-phase fault';
  if (name === 'Eriksson' && balanced && !pre) return 'no pre-fault cycle for the superimposed current';
  if (name === 'two-ended negative-sequence' && !remote) return 'no recording of the other end';
  return null;
}

export { isGroundLoop };
