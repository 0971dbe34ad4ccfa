// The cursors: the readout and the analysis follow them; the keys and the change jumps move them.
import { nextChange } from '../analysis/signal.js';
import { faultCursors, firstInception } from '../analysis/fault_cursors.js';
import { renderReadout } from './readout.js';
import { renderCompare } from './compare_readout.js';
import { clearMessage, showMessage } from './messages.js';
import { state } from './state.js';

const $ = (id) => document.getElementById(id);

export function analysisContext() {
  const { view } = state;
  return { cursors: view.cursors, active: view.activeCursor, frequency: state.frequency, reference: state.reference };
}

// The cursor table, the compared recording's rows and the analysis at the cursors.
export function updateReadout() {
  if (!state.data) return;
  const { view } = state;
  renderReadout($('cursor-summary'), $('readout-body'), {
    data: state.data, cursors: view.cursors, frequency: state.frequency, reference: state.reference });
  if (state.compare) {
    const cursorsMs = view.cursors.map((i) => (i === null ? null : view.timeOf(i)));
    renderCompare($('cursor-summary'), $('readout-body'), state.compare, cursorsMs, state.frequency);
  }
  state.analysis.update(analysisContext());
  state.location?.update(analysisContext());
}

export function setActiveCursor(k) {
  state.view.activeCursor = k;
  document.querySelector(`input[name="cursor"][value="${k}"]`).checked = true;
}

// The summary's links: the active cursor to a sample, brought into view.
export function cursorTo(index) {
  if (!state.data) return;
  state.view.setCursor(state.view.activeCursor, index);
  state.view.reveal(index);
}

export function moveCursor(step) {
  if (!state.data) return;
  const { view } = state;
  const k = view.activeCursor;
  const now = view.cursors[k] ?? view.indexAt((view.range.min + view.range.max) / 2);
  view.setCursor(k, now + step);
}

export function jumpToChange(direction) {
  if (!state.data) return;
  const { view } = state;
  const channel = state.data.digital.find((c) => c.name === $('digital-jump').value);
  if (!channel) {
    showMessage('Draw a digital channel to jump between its changes.');
    return;
  }
  const k = view.activeCursor;
  const from = view.cursors[k] ?? (direction > 0 ? -1 : state.data.nSamples);
  const index = nextChange(channel.values, from, direction);
  if (index < 0) {
    showMessage(`${channel.name} does not change ${direction > 0 ? 'after' : 'before'} the cursor.`);
    return;
  }
  clearMessage();
  view.setCursor(k, index);
  view.reveal(index);
}

// After Draw, where the summary found a fault: cursor 1 a cycle into it, cursor 2 a cycle before
// it, so that the phasors, the sequence table and the harmonics show it at once.
export function placeFaultCursors() {
  const { view } = state;
  const cursors = faultCursors(state.data.timeline.axis, firstInception(state.analysis.summary), state.frequency);
  if (!cursors) return;
  cursors.forEach((index, k) => view.setCursor(k, index));
  setActiveCursor(0);
}
