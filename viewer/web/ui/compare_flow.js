// A second recording drawn below the first: the groups and recordings to pick it from, its
// channels and rows (the steps Draw takes), its place on the axis and its dropping.
import * as api from './api.js';
import { chartColour } from './colours.js';
import { phaseText } from '../analysis/channel_meta.js';
import { compareChannels } from '../analysis/channel_pick.js';
import { alignmentShift } from '../analysis/compare_align.js';
import { fillOptions } from './dom.js';
import { updateReadout } from './cursor_flow.js';
import { fetchChannels, fetchRows } from './recording_fetch.js';
import { runFlow } from './flow_gate.js';
import { onChosenSide } from './scale_flow.js';
import { clearMessage, showMessage, whileWaiting } from './messages.js';
import { picks, state } from './state.js';

const $ = (id) => document.getElementById(id);

// The groups to compare with, and the recordings of the chosen one (its own file list query).
export function fillCompareGroups(groups) {
  fillOptions($('compare-group'), groups.map((g) => g.code), '');
}

export async function pickCompareGroup(code, knownFiles) {
  const files = knownFiles ?? (await whileWaiting(`the recordings of ${code}`, api.getFiles(code))).files;
  fillOptions($('compare-file'), files, $('compare-file').value);
}

export async function compare() {
  if (!state.data && !state.running) {
    showMessage('Draw a recording first, then compare another with it.');
    return;
  }
  const group = $('compare-group').value, file = $('compare-file').value;
  if (!group || !file) {
    showMessage('Pick a group and a recording to compare with.');
    return;
  }
  await runFlow('compare', () => compareWith(group, file));
}

// Its channels, then the rows of the drawn channels it has too (all of its analogue channels when
// it has none of them), one query after the other.
async function compareWith(group, file) {
  clearMessage();
  const ticket = picks.current;
  const { reply, meta } = await fetchChannels(ticket, group, file);
  const chosen = compareChannels(state.data.analog.map((c) => c.name), meta.analog);
  if (!chosen.length) throw new api.ApiError(`${file} has no analogue channel to compare.`);
  const rows = await fetchRows(ticket, { group, file, reply, analog: chosen, digital: [],
                                         zero: state.data.timeline.zero });
  if (!rows.timeline) throw new api.ApiError(`${file} delivered no samples for these channels.`);
  const first = state.data.analog;
  const analog = rows.analog.map((c) => onChosenSide({ ...c, phaseText: phaseText(c),
    colour: first.find((f) => f.name === c.name)?.colour ?? chartColour(state.session.chartColors, 0) }));
  const station = reply.details?.station ? ` — ${reply.details.station}` : '';
  state.compare = { group, file, tag: 'B', label: `${group} / ${file}${station}`, timeline: rows.timeline, analog,
                    shift: 0, axis: rows.timeline.axis };
  align();
}

// Places the compared recording on the axis as the alignment choice says.
export function align() {
  const c = state.compare;
  if (!c) return;
  const { view } = state;
  const cursorsMs = view.cursors.map((i) => (i === null ? null : view.timeOf(i)));
  const mode = $('compare-align').value;
  const { shift, note } = alignmentShift(mode, state.data.timeline, c.timeline, cursorsMs, c.shift);
  if (note) showMessage(note);
  c.shift = shift;
  placeCompare();
  // Both cursors now stand on the instant they marked, so aligning again changes nothing.
  if (mode === 'cursors' && !note) view.setCursor(1, view.cursors[0]);
}

export function placeCompare() {
  const c = state.compare;
  c.axis = Float64Array.from(c.timeline.axis, (t) => t + c.shift);
  $('compare-tools').dataset.shift = String(c.shift);
  state.view.setCompare(c);
  updateReadout();
}

export function dropCompare() {
  state.compare = null;
  delete $('compare-tools').dataset.shift;
  state.view.setCompare(null);
  updateReadout();
}
