// What fault location takes from the page: the summary's faults, the line data of a circuit, the
// other end's recording of the same fault, and the factor from a channel's values to primary units.
import { primaryScale } from './channel_scale.js';
import { firstAfter } from './cycle_fourier.js';

export const kSameFaultSeconds = 5;  // two ends' triggers of one fault lie this close at most

// The summary's faults; a summary of one fault (verdict, inception, clearing) gives that one,
// steady from a cycle after inception to a cycle before clearing (or the end).
export function faultsForLocation(summary, times, frequency) {
  if (!summary) return [];
  if (Array.isArray(summary.faults)) return summary.faults;
  if (!summary.verdict || !summary.inception) return [];
  const cycle = 1 / frequency;
  const last = times.length - 1;
  const clearing = summary.clearing ? { index: summary.clearing.index, time: summary.clearing.time } : null;
  const endTime = clearing ? times[clearing.index] : times[last];
  const first = Math.min(last, firstAfter(times, summary.inception.time + cycle - 1e-7));
  const lastSteady = Math.max(0, firstAfter(times, endTime - cycle + 1e-7) - 1);
  return [{ n: 1, kind: summary.verdict, faulted: summary.faulted, ground: summary.ground?.involved ?? null,
    inception: { index: summary.inception.index, time: summary.inception.time }, clearing,
    currentSet: summary.judgedSet ?? null, steady: { first, last: lastSteady } }];
}

// The pre-fault cycle's last sample: half a cycle before inception, clear of a late detection.
export function preFaultIndex(summary, fault, times, frequency) {
  if (Number.isInteger(summary?.preFault?.index)) return summary.preFault.index;
  return Math.max(0, firstAfter(times, fault.inception.time - 0.5 / frequency) - 1);
}

// The line entry of a circuit from the details' "lines", or null.
export function lineOfCircuit(lines, circuit) {
  if (!Array.isArray(lines)) return null;
  return lines.find((l) => l && l.circuit === circuit) ?? null;
}

// Milliseconds of a time written "YYYY-MM-DD hh:mm:ss.f..." (read as written, no zone); NaN else.
export function writtenTimeMs(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2}):(\d{2})(\.\d+)?$/.exec(String(text ?? '').trim());
  if (!m) return NaN;
  return Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6]) + (m[7] ? Number(m[7]) * 1000 : 0);
}

// Milliseconds of the time a recorder writes into a file name, ..._YYYYMMDD_hhmmss..., or NaN.
export function nameTimeMs(name) {
  const m = /(\d{4})(\d{2})(\d{2})_(\d{2})(\d{2})(\d{2})/.exec(String(name));
  return m ? Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6]) : NaN;
}

// The other group's recording that may hold the same fault, from its file list alone: the one
// whose name's time lies nearest this trigger, within kSameFaultSeconds (a name holds whole
// seconds: one more is allowed); else, when no name there carries a time, the one of the same
// name. {file, why} or {file: null, why}.
export function remoteCandidate(files, ownFile, triggerMs) {
  const list = Array.isArray(files) ? files : [];
  const timed = list.map((file) => ({ file, ms: nameTimeMs(file) })).filter((x) => Number.isFinite(x.ms));
  if (timed.length && Number.isFinite(triggerMs)) {
    const best = timed.reduce((a, b) => (Math.abs(b.ms - triggerMs) < Math.abs(a.ms - triggerMs) ? b : a));
    const apart = Math.abs(best.ms - triggerMs) / 1000;
    if (apart <= kSameFaultSeconds + 1) {
      return { file: best.file, why: `its name's time lies ${apart.toFixed(0)} s from this trigger` };
    }
    return { file: null, why: `no recording there within ${kSameFaultSeconds} s of this trigger` };
  }
  if (list.includes(ownFile)) return { file: ownFile, why: 'the same name; the names carry no time' };
  return { file: null, why: 'no recording there of the same name or time' };
}

// True when two triggers (written times) lie within kSameFaultSeconds of each other.
export function sameFault(triggerA, triggerB) {
  const a = writtenTimeMs(triggerA), b = writtenTimeMs(triggerB);
  return Number.isFinite(a) && Number.isFinite(b) && Math.abs(a - b) <= kSameFaultSeconds * 1000;
}

const kPrefix = { '': 1, k: 1e3, M: 1e6, m: 1e-3 };

// The factor from a channel's recorded values to primary volts or amperes: its unit's prefix
// times primaryScale's toPrimary (from the P/S flag and ratings); null where either is unknown.
export function primaryFactor(unit, detail) {
  const prefix = /^([kMm]?)[VA]$/.exec(String(unit ?? '').trim());
  const toPrimary = primaryScale(detail).toPrimary;
  if (!prefix || toPrimary === null) return null;
  return kPrefix[prefix[1]] * toPrimary;
}
