// The date and time of a recording for the recordings list: from the server's index when it gives
// one, else from a name of the common "..._YYYYMMDD_HHMMSS..." form or the comma-separated form of
// IEEE C37.232 ("YYMMDD,HHMMSSfff,time code,station,device,company,..."). Times are the
// recorder's clock as written; the sort key counts milliseconds since 1970 of that clock.

const kDigitsOnly = /^\d+$/;
const kMonthDays = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

// The fields of a date and time: [year, month, day, hour, minute, second, fraction digits, suffix].
function isLeap(year) {
  return year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);
}

function valid([year, month, day, hour, minute, second]) {
  return month >= 1 && month <= 12 && day >= 1 && day <= (month === 2 && !isLeap(year) ? 28 : kMonthDays[month - 1]) &&
    hour <= 23 && minute <= 59 && second <= 59;
}

// Milliseconds since 1970 of the recorder's clock.
function keyOf([year, month, day, hour, minute, second, fraction]) {
  const digits = fraction.slice(0, 9);
  return Date.UTC(year, month - 1, day, hour, minute, second) + (digits ? Number(`0.${digits}`) * 1000 : 0);
}

function textOf([year, month, day, hour, minute, second, fraction, suffix]) {
  const pad = (n, width = 2) => String(n).padStart(width, '0');
  const digits = fraction.slice(0, 9);
  return `${pad(year, 4)}-${pad(month)}-${pad(day)} ${pad(hour)}:${pad(minute)}:${pad(second)}` +
    (digits ? `.${digits}` : '') + (suffix ? ` (${suffix})` : '');
}

// The common form: an 8-digit date and a 6-digit time joined by "_" (or "-", "T"), standing apart
// from other digits; the first such pair in the name counts.
const kCommonForm = /(?:^|[^0-9])(\d{4})(\d{2})(\d{2})[_T-](\d{2})(\d{2})(\d{2})(?:[.,](\d{1,9}))?(?![0-9])/;

function commonFormFields(name) {
  const m = kCommonForm.exec(name);
  return m ? [...m.slice(1, 7).map(Number), m[7] ?? '', ''] : null;
}

// A two-digit year of C37.232's date: 70..99 the 1900s, else the 2000s.
function fullYear(twoDigits) {
  return twoDigits >= 70 ? 1900 + twoDigits : 2000 + twoDigits;
}

// C37.232: the start date (YYMMDD, or YYYYMMDD), the start time (HHMMSS and up to 9 fraction
// digits, a "." before them allowed), the time code and at least station and device.
function c37232Fields(name) {
  const first = name.indexOf(',');
  if (first !== 6 && first !== 8) return null;
  const fields = name.split(',');
  if (fields.length < 5) return null;
  const [date, time] = fields;
  const t = /^(\d{2})(\d{2})(\d{2})\.?(\d{0,9})$/.exec(time);
  if (!kDigitsOnly.test(date) || !t) return null;
  const yearDigits = date.length - 4;
  const year = yearDigits === 2 ? fullYear(Number(date.slice(0, 2))) : Number(date.slice(0, 4));
  return [year, Number(date.slice(yearDigits, yearDigits + 2)), Number(date.slice(yearDigits + 2)), Number(t[1]),
    Number(t[2]), Number(t[3]), t[4], fields[2].trim()];
}

function nameFields(name) {
  const text = String(name ?? '');
  const fields = c37232Fields(text);
  if (fields) return valid(fields) ? fields : null;
  const common = commonFormFields(text);
  return common && valid(common) ? common : null;
}

// The index's "YYYY-MM-DD HH:MM:SS[.fffffffff]" text.
function indexFields(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?$/.exec(String(text ?? '').trim());
  if (!m) return null;
  const fields = [...m.slice(1, 7).map(Number), m[7] ?? '', ''];
  return valid(fields) ? fields : null;
}

// {key, text} of a name's time, or null.
export function nameTime(name) {
  const fields = nameFields(name);
  return fields ? { key: keyOf(fields), text: textOf(fields) } : null;
}

// Only the key of a name's time (NaN when none): no text is made, for lists of 100,000.
export function nameKey(name) {
  const text = String(name ?? '');
  if (text.indexOf(',') < 0) {
    // The common form, without the arrays of nameFields.
    const m = kCommonForm.exec(text);
    if (!m) return NaN;
    const year = +m[1], month = +m[2], day = +m[3], hour = +m[4], minute = +m[5], second = +m[6];
    if (!valid([year, month, day, hour, minute, second])) return NaN;
    return Date.UTC(year, month - 1, day, hour, minute, second) + (m[7] ? Number(`0.${m[7]}`) * 1000 : 0);
  }
  const fields = nameFields(text);
  return fields ? keyOf(fields) : NaN;
}

// {key, text} of an index's start time, or null ("" and other forms).
export function indexTime(text) {
  const fields = indexFields(text);
  return fields ? { key: keyOf(fields), text: textOf(fields) } : null;
}

// The milliseconds of a "YYYY-MM-DD" date input at the start of its day, or NaN.
export function dayStart(text) {
  const found = indexTime(`${text} 00:00:00`);
  return found ? found.key : NaN;
}
