// The search of every group: a text (name, station or device) and a range of days, the recordings
// found listed newest first a page at a time ("More"), and a click that opens one in its group.
// What could not be searched is said in the panel's status line.
import * as api from './api.js';
import { element, nameElement } from './dom.js';
import { visibleText } from '../analysis/shown_text.js';
import { SearchPaging, searchFailureText, searchQuery, searchRowTexts } from '../analysis/recording_search.js';

const $ = (id) => document.getElementById(id);

export class RecordingSearch {
  // parts: the elements of index.html; onOpen(row) opens a found recording ({group, fileName}).
  constructor(parts, onOpen) {
    this.parts = parts;
    this.onOpen = onOpen;
    this.paging = new SearchPaging();
    parts.form.addEventListener('submit', (e) => {
      e.preventDefault();
      this.search();
    });
    parts.more.addEventListener('click', () => this.more());
    parts.results.addEventListener('click', (e) => this.onClick(e));
    parts.toggle.addEventListener('click', () => this.toggle());
    this.renderStatus();
  }

  // Shows or hides the panel; what it found stays for when it is shown again.
  toggle() {
    const open = this.parts.panel.hidden;
    this.parts.panel.hidden = !open;
    this.parts.toggle.setAttribute('aria-expanded', String(open));
    if (open) this.parts.text.focus();
  }

  search() {
    const { text, from, to } = this.parts;
    const { query, error } = searchQuery({ text: text.value, from: from.value, to: to.value });
    this.parts.results.replaceChildren();
    if (error) {
      this.paging.refuse(error);
      this.renderStatus();
      return;
    }
    this.run(this.paging.begin(query));
  }

  more() {
    const asked = this.paging.more();
    if (asked) this.run(asked);
  }

  async run({ ticket, body }) {
    this.renderStatus();
    try {
      const added = this.paging.accept(ticket, await api.searchRecordings(body));
      if (added) this.append(added);
    } catch (e) {
      this.paging.fail(ticket, searchFailureText(e.kind, e.message));
    }
    this.renderStatus();
  }

  append(rows) {
    const first = this.parts.results.children.length;
    rows.forEach((row, k) => this.parts.results.append(this.makeRow(row, first + k)));
  }

  makeRow(row, index) {
    const { group, name, time, place } = searchRowTexts(row);
    const li = document.createElement('li');
    const button = element('button', 'search-row');
    button.type = 'button';
    button.dataset.index = String(index);
    button.dataset.group = group;
    button.dataset.file = name;
    const head = element('span', 'search-head');
    head.append(nameElement('span', 'search-group', group), nameElement('span', 'search-name', name));
    const foot = element('span', 'search-foot');
    foot.append(element('span', 'search-time', time), nameElement('span', 'search-place', place));
    button.append(head, foot);
    li.append(button);
    return li;
  }

  onClick(event) {
    const button = event.target.closest('.search-row');
    if (!button) return;
    for (const b of this.parts.results.querySelectorAll('.search-row')) b.removeAttribute('aria-current');
    button.setAttribute('aria-current', 'true');
    this.onOpen(this.paging.rows[Number(button.dataset.index)]);
  }

  renderStatus() {
    const { status, more, results } = this.parts;
    const phase = this.paging.phase;
    status.textContent = visibleText(this.paging.statusText());
    status.dataset.phase = phase;
    status.dataset.count = String(this.paging.rows.length);
    status.classList.toggle('note', phase === 'failed');
    more.hidden = !this.paging.hasMore;
    more.disabled = phase === 'searching';
    results.hidden = this.paging.rows.length === 0;
  }
}

// The search panel of index.html, bound; onOpen as above.
export function bindSearch(onOpen) {
  const parts = { panel: $('search'), toggle: $('search-toggle'), form: $('search-form'), text: $('search-text'),
                  from: $('search-from'), to: $('search-to'), status: $('search-status'), results: $('search-results'),
                  more: $('search-more') };
  return new RecordingSearch(parts, onOpen);
}
