// The search of every group's recordings without the page: the request from what the operator
// typed, the pages as they come (each "More" asks for the next by the server's continuation), the
// rows' texts, and the words for a search that could not be made.

export const kSearchPageSize = 100;
const kMaxTextBytes = 256;  // the server's bound on the text
const kDay = /^\d{4}-\d{2}-\d{2}$/;

// The operator's search ({text, from, to}; the days as a date input gives them, "YYYY-MM-DD" or
// ''): {query} to ask the library, or {error} in words. An empty search finds every recording.
export function searchQuery({ text = '', from = '', to = '' } = {}) {
  const needle = String(text).trim();
  if (new TextEncoder().encode(needle).length > kMaxTextBytes) {
    return { error: `The search text may have at most ${kMaxTextBytes} bytes.` };
  }
  for (const [label, day] of [['first', from], ['last', to]]) {
    if (day && !kDay.test(day)) return { error: `The ${label} day is not a date (YYYY-MM-DD).` };
  }
  if (from && to && from > to) return { error: 'The first day of the search comes after its last day.' };
  const query = {};
  if (needle) query.text = needle;
  if (from) query.from = from;
  if (to) query.to = to;
  return { query };
}

const textOf = (value) => (typeof value === 'string' ? value : '');

// The library's answer read: {rows, next}, rows without a group or name left out; null when the
// answer holds no list of recordings.
export function readSearchAnswer(answer) {
  if (!answer || !Array.isArray(answer.recordings)) return null;
  const rows = answer.recordings
    .filter((r) => r && typeof r.group === 'string' && r.group && typeof r.fileName === 'string' && r.fileName)
    .map((r) => ({ group: r.group, fileName: r.fileName, startTime: textOf(r.startTime),
                   triggerTime: textOf(r.triggerTime), station: textOf(r.station), device: textOf(r.device) }));
  return { rows, next: typeof answer.next === 'string' && answer.next ? answer.next : null };
}

// A found recording as its row shows it (the page shows each text through visibleText).
export function searchRowTexts(row) {
  return { group: row.group, name: row.fileName, time: row.startTime || 'time unknown',
           place: [row.station, row.device].filter(Boolean).join(' · ') };
}

// A search that failed, in words. kind: the library's cause (index_relay.h) or api.js's own.
export function searchFailureText(kind, message) {
  const said = String(message ?? '').replace(/\.$/, '');
  if (kind === 'index-unavailable') {
    return `The groups cannot be searched now: ${said}. The server's index is being built or is unavailable;` +
      ' search again in a moment.';
  }
  if (kind === 'unsupported') {
    return `This server cannot search its recordings: ${said}. Each group's own list still works.`;
  }
  return `The search failed${said ? `: ${said}` : ''}.`;
}

// The pages of one search. Each request has a ticket; the answer to any but the latest is stale
// (the operator searched anew) and is dropped.
export class SearchPaging {
  constructor(pageSize = kSearchPageSize) {
    this.pageSize = pageSize;
    this.query = null;
    this.rows = [];
    this.next = null;      // the continuation of the last page; null: no more
    this.asked = 0;        // the latest ticket
    this.pending = false;
    this.failure = '';
    this.seen = new Set();  // group and name of each row, so that a page's overlap is not shown twice
  }

  // A new search: the first page's {ticket, body}; what the search before found is dropped.
  begin(query) {
    this.drop(query);
    return this.ask(null);
  }

  // The next page's {ticket, body}; null when there is none or a page is on its way.
  more() {
    if (this.query === null || this.next === null || this.pending) return null;
    return this.ask(this.next);
  }

  // A search that could not be asked: its words, and nothing found.
  refuse(error) {
    this.drop(null);
    ++this.asked;  // an answer still on its way is stale
    this.pending = false;
    this.failure = error;
  }

  drop(query) {
    this.query = query;
    this.rows = [];
    this.next = null;
    this.seen.clear();
  }

  ask(after) {
    this.pending = true;
    this.failure = '';
    const body = { ...this.query, limit: this.pageSize };
    if (after !== null) body.after = after;
    return { ticket: ++this.asked, body };
  }

  // The answer to the request of ticket: the rows it added, or null when it is stale.
  accept(ticket, answer) {
    if (ticket !== this.asked) return null;
    this.pending = false;
    const page = readSearchAnswer(answer);
    if (page === null) {
      this.failure = 'The search failed: the library\'s answer holds no list of recordings.';
      return [];
    }
    const added = page.rows.filter((r) => {
      const key = `${r.group}\u0000${r.fileName}`;
      return !this.seen.has(key) && this.seen.add(key);
    });
    this.rows.push(...added);
    this.next = page.next;
    return added;
  }

  // The request of ticket failed (text: in words); false when it is stale.
  fail(ticket, text) {
    if (ticket !== this.asked) return false;
    this.pending = false;
    this.failure = text;
    return true;
  }

  get hasMore() {
    return this.next !== null;
  }

  // 'searching', 'failed', 'more' (a further page to ask for), 'done' or 'idle'.
  get phase() {
    if (this.pending) return 'searching';
    if (this.failure) return 'failed';
    if (this.query === null) return 'idle';
    return this.hasMore ? 'more' : 'done';
  }

  statusText() {
    const n = this.rows.length;
    const found = `${n} recording${n === 1 ? '' : 's'}, newest first`;
    switch (this.phase) {
      case 'searching': return n ? `${found}; asking for more…` : 'Searching all groups…';
      case 'failed': return this.failure;
      case 'more': return `${found}; "More" gives the next ${this.pageSize}.`;
      case 'done': return n ? `${found}.` : 'No recording in any group matches the search.';
      default: return '';
    }
  }
}
