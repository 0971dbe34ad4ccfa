// The time of every sample, in milliseconds from the first one: from the recording's stamps
// where it has them in place of usable rates, else from its rate segments, else from the one
// interval the waveform reply carries. Every time the page shows or computes with comes from here.

// The step into sample s is one period of the segment holding s; samples past the last
// segment keep its rate, as the server counts them.
function timesFromRates(rates, n) {
  const times = new Float64Array(n);
  let k = 0, baseIndex = 0, baseMs = 0;
  for (let i = 1; i < n; i++) {
    // Sample i (0-based) is sample i + 1 of the file. Each segment counts from its first
    // sample's predecessor, so that no rounding adds up over a long segment.
    if (k < rates.length - 1 && i + 1 > rates[k].lastSample) {
      baseMs = times[i - 1];
      baseIndex = i - 1;
      while (k < rates.length - 1 && i + 1 > rates[k].lastSample) k++;
    }
    times[i] = baseMs + ((i - baseIndex) * 1000) / rates[k].rate;
  }
  return times;
}

// A run [null, count] holds samples without a readable stamp: they keep the last known time
// and are listed in unstamped, so that their values are left out; the next delta counts from
// the last stamped sample. Samples the stamps do not cover keep the last step.
function timesFromStamps(stamps, n) {
  const times = new Float64Array(n);
  const unitMs = stamps.unit * 1000;
  const unstamped = [];
  let i = 1, step = 0, stamp = 0;
  if (!Number.isFinite(stamps.first)) unstamped.push(0);
  for (const [delta, count] of stamps.runs) {
    for (let c = 0; c < count && i < n; c++, i++) {
      if (delta === null) {
        unstamped.push(i);
        times[i] = times[i - 1];
        continue;
      }
      step = delta;
      stamp += delta;
      times[i] = stamp * unitMs;
    }
  }
  const covered = i;
  for (; i < n; i++) times[i] = times[i - 1] + step * unitMs;
  return { times, uncovered: n - covered, unstamped };
}

function usableRates(rates) {
  return Array.isArray(rates) && rates.length > 0 &&
    rates.every((r) => r && r.rate > 0 && Number.isFinite(r.rate) && Number.isInteger(r.lastSample));
}

function usableStamps(stamps) {
  return stamps && stamps.unit > 0 && Number.isFinite(stamps.unit) && Array.isArray(stamps.runs) &&
    stamps.runs.every((r) => Array.isArray(r) && (r[0] === null || Number.isFinite(r[0])) &&
                             Number.isInteger(r[1]) && r[1] >= 0);
}

// Times that run backwards cannot be drawn on one axis nor searched.
function monotonic(times) {
  for (let i = 1; i < times.length; i++) if (!(times[i] >= times[i - 1])) return false;
  return true;
}

const kFromInterval = 'times from the reply\'s interval';

function fromInterval(n, intervalUs, note) {
  const stepMs = intervalUs > 0 ? intervalUs / 1000 : 1;
  const times = new Float64Array(n);
  for (let i = 1; i < n; i++) times[i] = i * stepMs;
  // Without an interval the note keeps its cause (the text before its colon) and adds this one.
  const cause = note ? `${note.split(':')[0]}; ` : '';
  const why = intervalUs > 0 ? note
    : `${cause}the reply gives no sampling interval either: the axis counts samples as milliseconds`;
  return { times, source: 'interval', note: why, unstamped: [], counted: !(intervalUs > 0) };
}

// {times: Float64Array (ms from sample 1), source: 'rates' | 'stamps' | 'interval', note: text or '',
// unstamped: indices of samples whose time is unknown, counted: true when the times only count
// samples} for n samples. details: the recording's
// details or null; intervalUs: the reply's interval.
export function sampleTimes(details, n, intervalUs, fallbackNote = '') {
  if (!details) return fromInterval(n, intervalUs, fallbackNote);
  if (usableStamps(details.stamps)) {
    const { times, uncovered, unstamped } = timesFromStamps(details.stamps, n);
    if (!monotonic(times)) {
      return fromInterval(n, intervalUs, `the recording's time stamps run backwards: ${kFromInterval}`);
    }
    // Stamps that give every sample the same time leave no span to draw or export.
    if (n > 1 && !(times[n - 1] > times[0])) {
      return fromInterval(n, intervalUs, `the recording's time stamps do not advance: ${kFromInterval}`);
    }
    const notes = [];
    if (uncovered > 0) {
      notes.push(`the time stamps cover ${n - uncovered} of ${n} samples: the last ${uncovered} keep the last step`);
    }
    if (unstamped.length) notes.push(`${unstamped.length} samples have no readable time stamp and are left out`);
    return { times, source: 'stamps', note: notes.join('; '), unstamped };
  }
  // The server sends stamps only where the rates are not usable, so rates come second.
  if (usableRates(details.rates)) {
    return { times: timesFromRates(details.rates, n), source: 'rates', note: '', unstamped: [] };
  }
  return fromInterval(n, intervalUs, `the recording gives neither a usable rate nor time stamps: ${kFromInterval}`);
}

// The index of the first time at or after ms (times.length when none).
export function firstAtOrAfter(times, ms) {
  let lo = 0, hi = times.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (times[mid] < ms) lo = mid + 1; else hi = mid;
  }
  return lo;
}

// The index of the sample nearest to ms.
export function nearestIndex(times, ms) {
  if (!times.length) return -1;
  const at = firstAtOrAfter(times, ms);
  if (at === 0) return 0;
  if (at === times.length) return times.length - 1;
  return ms - times[at - 1] <= times[at] - ms ? at - 1 : at;
}

// The time that sample i stands for: half the step into it and half the step out of it (the
// first and last sample: their one step). Where the rate changes, a sample between a fast and
// a slow step stands for half of each, which keeps a one-cycle sum across the change within a
// percent of the true RMS, where a one-sided step errs by several.
export function sampleWeight(times, i) {
  const n = times.length;
  if (n < 2) return 0;
  const into = i > 0 ? times[i] - times[i - 1] : times[1] - times[0];
  const out = i < n - 1 ? times[i + 1] - times[i] : into;
  return (into + out) / 2;
}

// The times shifted so that zeroMs reads 0: what the axis, the cursors and the exports show.
export function shiftedTimes(times, zeroMs) {
  const out = new Float64Array(times.length);
  for (let i = 0; i < times.length; i++) out[i] = times[i] - zeroMs;
  return out;
}
