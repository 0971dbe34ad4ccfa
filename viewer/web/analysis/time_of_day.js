// Dates and times of day of a recording at the precision it gives: the start and trigger texts
// ("YYYY-MM-DD HH:MM:SS.fffffffff", as many fraction digits as the file has) and the time of day
// of any sample, counted in whole nanoseconds so that no digit the file gives is lost.

const kNsPerMs = 1000000n;
const kNsPerDay = 86400n * 1000000000n;

function floorDiv(a, b) {
  const q = a / b;
  return a % b !== 0n && (a < 0n) !== (b < 0n) ? q - 1n : q;
}

// {ns: BigInt nanoseconds since 1970-01-01 00:00 of the recorder's clock, digits} or null.
export function parseTimestamp(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?$/.exec(String(text ?? '').trim());
  if (!m) return null;
  const [year, month, day, hour, minute, second] = m.slice(1, 7).map(Number);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return null;
  const fraction = m[7] ?? '';
  const ms = Date.UTC(year, month - 1, day, hour, minute, 0);
  if (!Number.isFinite(ms)) return null;
  // Seconds are added after Date.UTC, so a leap second's :60 is kept rather than refused.
  const ns = BigInt(ms) * kNsPerMs + BigInt(second) * 1000000000n + BigInt(fraction.padEnd(9, '0') || '0');
  return { ns, digits: fraction.length };
}

function pad(n, width) {
  return String(n).padStart(width, '0');
}

// "YYYY-MM-DD HH:MM:SS.fff…" with digits fraction digits (rounded to them).
export function formatTimestamp(ns, digits) {
  const unit = 10n ** BigInt(9 - digits);
  const rounded = floorDiv(ns + unit / 2n, unit) * unit;
  const day = floorDiv(rounded, kNsPerDay);
  const inDay = rounded - day * kNsPerDay;
  const date = new Date(Number(day) * 86400000);
  const seconds = Number(inDay / 1000000000n);
  const fraction = (inDay % 1000000000n) / unit;
  const head = `${pad(date.getUTCFullYear(), 4)}-${pad(date.getUTCMonth() + 1, 2)}-${pad(date.getUTCDate(), 2)} ` +
    `${pad(Math.floor(seconds / 3600), 2)}:${pad(Math.floor(seconds / 60) % 60, 2)}:${pad(seconds % 60, 2)}`;
  return digits > 0 ? `${head}.${pad(fraction, digits)}` : head;
}

// The digits a time at an offset shows: those the start gives, and at least microseconds, as
// sample times at most rates need them.
export function offsetDigits(start) {
  return Math.max(6, start?.digits ?? 0);
}

// The calendar a Date can show: 10^8 days either side of 1970.
const kLastCalendarNs = 8640000000000000n * kNsPerMs;

// The date and time offsetMs after the parsed start, at the start's precision (at least µs);
// '' beyond the calendar, where a hostile rate or stamp puts a sample.
export function timestampAfter(start, offsetMs) {
  const offsetNs = Math.round(offsetMs * 1e6);
  if (!start || !Number.isFinite(offsetNs)) return '';
  const ns = start.ns + BigInt(offsetNs);
  if (ns >= kLastCalendarNs || ns <= -kLastCalendarNs) return '';
  return formatTimestamp(ns, offsetDigits(start));
}

// Only the time of day of a full timestamp text.
export function timeOfDay(timestamp) {
  return timestamp.slice(11);
}
