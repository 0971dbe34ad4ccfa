// The recordings list: only the rows in sight (and a few either side) are in the document, however
// many recordings the group holds; a click or Enter picks one, the arrows, Page Up/Down, Home and
// End move the row the keyboard is on. Order, filter and new rows come from RecordingCatalogue.
import { element } from './dom.js';
import { RecordingCatalogue } from '../analysis/recording_catalogue.js';
import { visibleText } from '../analysis/shown_text.js';
import { testHook } from './test_hook.js';

const kOverscan = 8;  // rows kept either side of those in sight, so a fast wheel shows no gap

export class RecordingList {
  // parts: the elements of index.html; onPick(name) runs for the recording the operator picks.
  constructor(parts, onPick) {
    this.parts = parts;
    this.onPick = onPick;
    this.catalogue = new RecordingCatalogue();
    this.shown = new Uint32Array(0);  // catalogue positions in the order shown
    this.active = -1;                 // the catalogue position the keyboard is on
    this.current = -1;                // the catalogue position picked
    this.rowHeight = 0;
    this.framePending = false;
    this.empty = '';
    this.sizer = element('div', 'recording-sizer');
    parts.viewport.replaceChildren(this.sizer);
    parts.viewport.addEventListener('scroll', () => this.schedule(), { passive: true });
    parts.viewport.addEventListener('keydown', (e) => this.onKey(e));
    parts.viewport.addEventListener('click', (e) => this.onClick(e));
    new ResizeObserver(() => this.schedule()).observe(parts.viewport);
    for (const input of [parts.filter, parts.from, parts.to]) input.addEventListener('input', () => this.reorder());
    parts.sort.addEventListener('change', () => this.reorder());
    parts.newest.addEventListener('click', () => this.goToNewest());
    parts.dates.addEventListener('click', () => this.toggleDates());
  }

  // A group's list afresh: its names in the server's order, times from the names until the index's.
  show(names, emptyText = 'No recordings in this group.') {
    this.catalogue = new RecordingCatalogue(names);
    this.active = this.current = -1;
    this.empty = emptyText;
    this.reorder();
    this.parts.viewport.scrollTop = 0;
    // For the benchmark: when the rows have been painted, on the page's clock.
    requestAnimationFrame(() => setTimeout(() => {
      testHook.listShown = { at: performance.now(), count: this.catalogue.size };
    }));
  }

  // Nothing to show while a group's list is on its way.
  clear() {
    this.show([], '');
  }

  applyTimes(names, times) {
    if (this.catalogue.applyTimes(names, times)) this.reorder();
  }

  // The index's names and start times, asked for after the list: the times applied, and the names
  // the list lacks added as new, for they arrived after the list was made.
  catchUp(names, times) {
    const arrived = [];
    names.forEach((name, k) => {
      if (!this.catalogue.has(name)) arrived.push({ fileName: name, startTime: times[k] });
    });
    const applied = this.catalogue.applyTimes(names, times);
    if (arrived.length) this.update(arrived, []);
    else if (applied) this.reorder();
  }

  // Recordings of the group that arrived or changed ({fileName, startTime}), and those removed.
  // Arrivals do not move what is read: a list scrolled down keeps its rows in sight where they are,
  // one at its top shows those that come first in the order there.
  update(rows, removed) {
    for (const row of rows) {
      this.catalogue.add(row.fileName, row.startTime, !this.catalogue.has(row.fileName));
    }
    for (const name of removed) this.catalogue.remove(name);
    if (!rows.length && !removed.length) return;
    const viewport = this.parts.viewport;
    const height = this.measuredRowHeight();
    const top = Math.floor(viewport.scrollTop / height);
    const anchor = viewport.scrollTop > 0 ? this.shown[top] : undefined;
    const offset = viewport.scrollTop - top * height;
    this.reorder(false);
    const position = anchor === undefined ? -1 : this.shown.indexOf(anchor);
    if (position >= 0) {
      viewport.scrollTop = position * height + offset;
      this.render();
    }
  }

  choice() {
    const { sort, filter, from, to } = this.parts;
    return { sort: sort.value, text: filter.value, from: from.value, to: to.value };
  }

  // The order and filter over the whole list; the row the keyboard is on stays in sight, unless
  // followActive is false.
  reorder(followActive = true) {
    this.shown = this.catalogue.order(this.choice());
    this.sizer.style.height = `${this.shown.length * this.measuredRowHeight()}px`;
    const c = this.catalogue;
    testHook.newRows = c.names.filter((name, i) => c.isNew[i] && !c.removed[i]);
    const newCount = testHook.newRows.length;
    const total = c.size - c.removed.filter(Boolean).length;
    this.parts.count.textContent = this.shown.length === total ? `${total}` : `${this.shown.length} of ${total}`;
    this.parts.count.dataset.shown = String(this.shown.length);
    this.parts.newCount.textContent = newCount ? `${newCount} new` : '';
    this.parts.newest.disabled = this.shown.length === 0;
    if (followActive && this.active >= 0) this.scrollToPosition(this.shown.indexOf(this.active));
    this.render();
  }

  // One row's height in pixels, from a row drawn once (fonts and zoom decide it).
  measuredRowHeight() {
    if (this.rowHeight > 0) return this.rowHeight;
    const probe = this.makeRow();
    probe.style.visibility = 'hidden';
    this.sizer.append(probe);
    this.rowHeight = probe.getBoundingClientRect().height || 36;
    probe.remove();
    return this.rowHeight;
  }

  schedule() {
    if (this.framePending) return;
    this.framePending = true;
    requestAnimationFrame(() => {
      this.framePending = false;
      this.render();
    });
  }

  // The rows in sight, made from those already in the document where it can.
  render() {
    const height = this.measuredRowHeight();
    const viewport = this.parts.viewport;
    const first = Math.max(0, Math.floor(viewport.scrollTop / height) - kOverscan);
    const bottom = viewport.scrollTop + viewport.clientHeight;
    const last = Math.min(this.shown.length, Math.ceil(bottom / height) + kOverscan);
    const rows = [...this.sizer.children];
    while (rows.length < last - first) rows.push(this.sizer.appendChild(this.makeRow()));
    rows.slice(Math.max(0, last - first)).forEach((row) => row.remove());
    for (let position = first; position < last; ++position) this.fillRow(rows[position - first], position, height);
    this.sizer.classList.toggle('empty', this.shown.length === 0);
    this.sizer.dataset.empty = this.shown.length === 0 && this.catalogue.size === 0 ? this.empty
      : this.shown.length === 0 ? 'No recording matches the filter.' : '';
  }

  makeRow() {
    const row = element('button', 'recording-row');
    row.type = 'button';
    row.tabIndex = -1;
    row.setAttribute('role', 'option');
    row.append(element('span', 'recording-name'), element('span', 'recording-time'));
    return row;
  }

  fillRow(row, position, height) {
    const c = this.catalogue;
    const i = this.shown[position];
    const name = c.names[i];
    if (row.dataset.file !== name) {
      row.dataset.file = name;
      row.title = row.firstChild.textContent = visibleText(name);
    }
    const shown = c.timeText(i);
    const time = shown ? shown + (c.fromIndex[i] ? '' : ' (from the name)') : 'time unknown';
    if (row.lastChild.textContent !== time) row.lastChild.textContent = time;
    row.dataset.position = String(position);
    row.style.transform = `translateY(${position * height}px)`;
    row.classList.toggle('new', c.isNew[i]);
    row.classList.toggle('active', i === this.active);
    if (i === this.current) row.setAttribute('aria-current', 'true');
    else row.removeAttribute('aria-current');
    row.setAttribute('aria-selected', String(i === this.current));
  }

  onClick(event) {
    const row = event.target.closest('.recording-row');
    if (!row) return;
    this.pickPosition(Number(row.dataset.position), event.timeStamp);
  }

  // Picks the recording at a position of the shown order; the page learns how long the list took.
  pickPosition(position, since = performance.now()) {
    const i = this.shown[position];
    if (i === undefined) return;
    this.active = this.current = i;
    this.scrollToPosition(position);
    this.render();
    this.parts.viewport.focus({ preventScroll: true });
    this.onPick(this.catalogue.names[i]);
    requestAnimationFrame(() => setTimeout(() => {
      const at = performance.now();
      testHook.listClick = { at, ms: at - since };
    }));
  }

  // Picks a recording by name (one the search found), the filter cleared if it hides it; false
  // when the list does not hold it.
  pickName(name) {
    const i = this.catalogue.at.get(name);
    if (i === undefined || this.catalogue.removed[i]) return false;
    if (!this.shown.includes(i)) {
      this.parts.filter.value = this.parts.from.value = this.parts.to.value = '';
      this.reorder();
    }
    this.pickPosition(this.shown.indexOf(i));
    return true;
  }

  // Marks a name picked elsewhere (the first group's list of the dialog).
  markCurrent(name) {
    const i = this.catalogue.at.get(name);
    this.current = this.active = i ?? -1;
    this.render();
  }

  scrollToPosition(position) {
    if (position < 0) return;
    const height = this.measuredRowHeight();
    const viewport = this.parts.viewport;
    const top = position * height;
    if (top < viewport.scrollTop) viewport.scrollTop = top;
    else if (top + height > viewport.scrollTop + viewport.clientHeight) {
      viewport.scrollTop = top + height - viewport.clientHeight;
    }
  }

  moveTo(position) {
    if (!this.shown.length) return;
    const clamped = Math.max(0, Math.min(this.shown.length - 1, position));
    this.active = this.shown[clamped];
    this.scrollToPosition(clamped);
    this.render();
  }

  onKey(event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const position = this.shown.indexOf(this.active);
    const page = Math.max(1, Math.floor(this.parts.viewport.clientHeight / this.measuredRowHeight()) - 1);
    const moves = {
      ArrowDown: position + 1, ArrowUp: position < 0 ? 0 : position - 1, PageDown: position + page,
      PageUp: position - page, Home: 0, End: this.shown.length - 1,
    };
    if (event.key in moves) this.moveTo(moves[event.key]);
    else if ((event.key === 'Enter' || event.key === ' ') && position >= 0) this.pickPosition(position);
    else return;
    event.preventDefault();
    event.stopPropagation();  // the page's own keys (cursors, zoom) act on the charts
  }

  // Shows or hides the day range; hidden, it filters nothing.
  toggleDates() {
    const open = this.parts.range.hidden;
    this.parts.range.hidden = !open;
    this.parts.dates.setAttribute('aria-expanded', String(open));
    if (!open) {
      this.parts.from.value = this.parts.to.value = '';
      this.reorder();
    }
  }

  // The newest recording in sight of the filter (one that arrived, if any): in view and picked.
  goToNewest() {
    const i = this.catalogue.newestOf(this.shown);
    if (i < 0) return;
    this.pickPosition(this.shown.indexOf(i));
    this.catalogue.clearNew();
    this.reorder();
  }
}
