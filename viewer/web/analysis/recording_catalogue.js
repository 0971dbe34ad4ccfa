// The recordings of one group as the list shows them: each name with its time (the index's, else
// the name's), marked new when it arrived after the list was loaded, and the order and filter the
// operator chose over the whole of them. Sized for 100,000 names: keys in typed arrays, one sort
// per change of order or filter.
import { dayStart, indexTime, nameKey, nameTime } from './recording_names.js';

export const kSorts = ['time-desc', 'time-asc', 'name-asc', 'name-desc'];
const kDayMs = 86400000;

function byName(a, b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

export class RecordingCatalogue {
  constructor(names = []) {
    this.names = [];
    this.keys = [];       // ms of the recorder's clock, NaN when unknown
    this.texts = [];      // the time as shown, '' when unknown; undefined until first asked for
    this.fromIndex = [];  // the time came from the server's index
    this.isNew = [];
    this.removed = [];
    this.lower = null;    // the names and times in lower case, made at the first text filter
    this.byName = null;   // name -> position (the last of equal names), made when first needed
    this.names = Array.from(names, String);
    this.keys = this.names.map(nameKey);
    const n = this.names.length;
    this.texts = new Array(n);
    this.fromIndex = new Array(n).fill(false);
    this.isNew = new Array(n).fill(false);
    this.removed = new Array(n).fill(false);
  }

  get at() {
    if (!this.byName) {
      this.byName = new Map();
      this.names.forEach((name, i) => this.byName.set(name, i));
    }
    return this.byName;
  }

  get size() {
    return this.names.length;
  }

  // Adds a name (or updates the one there) with the index's time text, if any.
  add(name, startTime, isNew) {
    const text = String(name);
    let i = this.at.get(text);
    if (i === undefined) {
      i = this.names.length;
      this.at.set(text, i);
      this.names.push(text);
      this.keys.push(NaN);
      this.texts.push('');
      this.fromIndex.push(false);
      this.isNew.push(isNew);
      this.removed.push(false);
      this.setTime(i, null);
    } else if (this.removed[i]) {
      this.removed[i] = false;
      this.isNew[i] = isNew;
    }
    if (startTime) this.setTime(i, startTime);
    this.lower = null;
    return i;
  }

  // The index's time when it reads, else the name's (its text made when first shown).
  setTime(i, startTime) {
    const fromIndex = indexTime(startTime);
    this.keys[i] = fromIndex ? fromIndex.key : nameKey(this.names[i]);
    this.texts[i] = fromIndex ? fromIndex.text : undefined;
    this.fromIndex[i] = Boolean(fromIndex);
  }

  // The time of position i as shown, '' when unknown.
  timeText(i) {
    this.texts[i] ??= nameTime(this.names[i])?.text ?? '';
    return this.texts[i];
  }

  // The index's start times of a getFileName_list answer with times: names and times in parallel.
  applyTimes(names, times) {
    if (!Array.isArray(names) || !Array.isArray(times) || names.length !== times.length) return 0;
    let applied = 0;
    names.forEach((name, k) => {
      const i = this.at.get(String(name));
      if (i !== undefined && typeof times[k] === 'string' && times[k]) {
        this.setTime(i, times[k]);
        applied += 1;
      }
    });
    this.lower = null;
    return applied;
  }

  // True for a name listed and not removed.
  has(name) {
    const i = this.at.get(String(name));
    return i !== undefined && !this.removed[i];
  }

  remove(name) {
    const i = this.at.get(String(name));
    if (i !== undefined) this.removed[i] = true;
  }

  clearNew() {
    this.isNew.fill(false);
  }

  // What the text filter looks through: the name and the time as shown.
  searchText(i) {
    this.lower ??= this.names.map((name, k) => `${name}\u0000${this.timeText(k)}`.toLowerCase());
    return this.lower[i];
  }

  // The positions to show, in order: sort one of kSorts; text a case-insensitive part of the name
  // or time; from and to "YYYY-MM-DD" days, both included ('' leaves that end open; a range keeps
  // only recordings with a time).
  order({ sort = 'time-desc', text = '', from = '', to = '' } = {}) {
    const needle = String(text).trim().toLowerCase();
    const low = from ? dayStart(from) : -Infinity;
    const high = to ? dayStart(to) + kDayMs : Infinity;
    const ranged = Boolean(from || to);
    const shown = [];
    for (let i = 0; i < this.names.length; ++i) {
      if (this.removed[i]) continue;
      if (ranged && !(this.keys[i] >= low && this.keys[i] < high)) continue;
      if (needle && !this.searchText(i).includes(needle)) continue;
      shown.push(i);
    }
    return Uint32Array.from(shown).sort(this.comparator(sort));
  }

  comparator(sort) {
    const { names, keys } = this;
    if (sort === 'name-asc') return (a, b) => byName(names[a], names[b]);
    if (sort === 'name-desc') return (a, b) => byName(names[b], names[a]);
    const sign = sort === 'time-asc' ? 1 : -1;
    // Unknown times last either way; equal times by name.
    return (a, b) => {
      const ka = keys[a], kb = keys[b];
      const na = Number.isNaN(ka), nb = Number.isNaN(kb);
      if (na || nb) return na === nb ? byName(names[a], names[b]) : na ? 1 : -1;
      return ka !== kb ? sign * (ka - kb) : byName(names[a], names[b]);
    };
  }

  // The position of the newest recording among the shown ones (new ones first), or -1.
  newestOf(shown) {
    let best = -1;
    for (const i of shown) {
      if (best < 0) { best = i; continue; }
      const better = this.isNew[i] !== this.isNew[best] ? this.isNew[i]
        : this.keys[i] > this.keys[best] || (Number.isNaN(this.keys[best]) && !Number.isNaN(this.keys[i]));
      if (better) best = i;
    }
    return best;
  }
}
