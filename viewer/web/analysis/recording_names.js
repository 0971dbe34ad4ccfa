// The date and time of a recording for the recordings list: from the server's index when it gives
// one, else from a name of the common "..._YYYYMMDD_HHMMSS..." form or the comma-separated form of
// IEEE C37.232 ("YYMMDD,HHMMSSfff,time code,station,device,company,..."). Times are the
// recorder's clock as written; the sort key counts milliseconds since 1970 of that clock.

const kDigitsOnly = /^\d+$/;

// {key, text} of a calendar date and time, or null when a field is out of its range.
function calendarTime(year, month, day, hour, minute, second, fraction) {
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return null;
  const ms = Date.UTC(year, month - 1, day, hour, minute, second);
  const date = new Date(ms);
  if (!Number.isFinite(ms) || date.getUTCDate() !== day || date.getUTCMonth() !== month - 1) return null;
  const digits = fraction.slice(0, 9);
  const key = ms + (digits ? Number(`0.${digits}`) * 1000 : 0);
  const pad = (n, width = 2) => String(n).padStart(width, '0');
  const text = `${pad(year, 4)}-${pad(month)}-${pad(day)} ${pad(hour)}:${pad(minute)}:${pad(second)}` +
    (digits ? `.${digits}` : '');
  return { key, text };
}

// The common form: an 8-digit date and a 6-digit time joined by "_" (or "-", "T"), standing apart
// from other digits; the first such pair in the name counts.
const kCommonForm = /(?:^|[^0-9])(\d{4})(\d{2})(\d{2})[_T-](\d{2})(\d{2})(\d{2})(?:[.,](\d{1,9}))?(?![0-9])/;

function commonFormTime(name) {
  const m = kCommonForm.exec(name);
  if (!m) return null;
  const [year, month, day, hour, minute, second] = m.slice(1, 7).map(Number);
  return calendarTime(year, month, day, hour, minute, second, m[7] ?? '');
}

// A two-digit year of C37.232's date: 70..99 the 1900s, else the 2000s.
function fullYear(twoDigits) {
  return twoDigits >= 70 ? 1900 + twoDigits : 2000 + twoDigits;
}

// C37.232: the start date (YYMMDD, or YYYYMMDD), the start time (HHMMSS and up to 9 fraction
// digits, a "." before them allowed), the time code and at least station and device.
function c37232Time(name) {
  const fields = name.split(',');
  if (fields.length < 5) return null;
  const [date, time] = fields;
  if (!kDigitsOnly.test(date) || (date.length !== 6 && date.length !== 8)) return null;
  const t = /^(\d{2})(\d{2})(\d{2})\.?(\d{0,9})$/.exec(time);
  if (!t) return null;
  const yearDigits = date.length - 4;
  const year = yearDigits === 2 ? fullYear(Number(date.slice(0, 2))) : Number(date.slice(0, 4));
  const month = Number(date.slice(yearDigits, yearDigits + 2));
  const day = Number(date.slice(yearDigits + 2));
  const found = calendarTime(year, month, day, Number(t[1]), Number(t[2]), Number(t[3]), t[4]);
  if (!found) return null;
  const code = fields[2].trim();
  return code ? { ...found, text: `${found.text} (${code})` } : found;
}

// The time a name gives, or null.
export function nameTime(name) {
  const text = String(name ?? '');
  return c37232Time(text) ?? commonFormTime(text);
}

// The time of an index's "YYYY-MM-DD HH:MM:SS[.fffffffff]" text, or null ("" and other forms).
export function indexTime(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?$/.exec(String(text ?? '').trim());
  if (!m) return null;
  const [year, month, day, hour, minute, second] = m.slice(1, 7).map(Number);
  return calendarTime(year, month, day, hour, minute, second, m[7] ?? '');
}

// The milliseconds of a "YYYY-MM-DD" date input at the start of its day, or NaN.
export function dayStart(text) {
  const found = indexTime(`${text} 00:00:00`);
  return found ? found.key : NaN;
}
