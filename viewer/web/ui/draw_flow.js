// Draw: the picked channels (and the set and protection channels the summary needs) fetched,
// shown in strips with the readout and the analysis; the title and the time zero.
import { chartColour } from './colours.js';
import { phaseText } from '../analysis/channel_meta.js';
import { setChannelNames, withExtra } from '../analysis/channel_pick.js';
import { digitalKind } from '../analysis/fault_summary.js';
import { recordingTitle } from '../analysis/recording_text.js';
import { setZero } from '../analysis/timeline.js';
import { element, fillOptions } from './dom.js';
import { visibleText } from '../analysis/shown_text.js';
import { analysisContext, placeFaultCursors, setActiveCursor, updateReadout } from './cursor_flow.js';
import { placeCompare } from './compare_flow.js';
import { checkedIndices } from './pick_flow.js';
import { currentGroups } from './sets_flow.js';
import { fetchRows } from './recording_fetch.js';
import { runFlow } from './flow_gate.js';
import { onChosenSide, showSideNote } from './scale_flow.js';
import { locateFaults } from './location_flow.js';
import { clearMessage, showMessage } from './messages.js';
import { picks, state } from './state.js';
import { testHook } from './test_hook.js';

const $ = (id) => document.getElementById(id);

export async function draw() {
  await runFlow('draw', drawPicked);
}

async function drawPicked() {
  clearMessage();
  const analogMeta = checkedIndices('analog').map((i) => state.meta.analog[i]);
  const digitalMeta = checkedIndices('digital').map((i) => state.meta.digital[i]);
  if (!analogMeta.length && !digitalMeta.length) {
    showMessage('Pick at least one channel to draw.');
    return;
  }
  $('draw').disabled = true;
  try {
    await drawChannels(analogMeta, digitalMeta);
  } finally {
    $('draw').disabled = state.closed;
  }
}

// The channels the summary reads: those of the trip, start and breaker kinds.
function protectionNames() {
  return state.meta.digital.filter((d) => digitalKind(d.name)).map((d) => d.name);
}

async function drawChannels(analogMeta, digitalMeta) {
  const started = performance.now();
  const ticket = picks.current;
  const { group, file, channels: reply } = state;
  // The summary needs the three-phase sets and the trip, start and breaker channels too: they
  // come with the same queries, after the picked ones, and are not drawn; a Draw of no digital
  // channel asks for none.
  const protection = protectionNames();
  const analogAsked = withExtra(analogMeta, state.meta.analog, setChannelNames(state.sets));
  const digitalAsked = withExtra(digitalMeta, state.meta.digital, new Set(protection));
  const rows = await fetchRows(ticket, { group, file, reply, analog: analogAsked, digital: digitalAsked,
                                         zero: state.zero });
  const colours = state.session.chartColors;
  const analogAll = rows.analog.map((c, i) => onChosenSide({ ...c, phaseText: phaseText(c),
                                                            colour: chartColour(colours, i) }));
  const analog = analogAll.slice(0, analogMeta.length);
  const digital = rows.digital.slice(0, digitalMeta.length);
  if (!Math.max(0, ...[...analog, ...digital].map((c) => c.values.length))) {
    showMessage('The recording delivered no samples for these channels.');
    return;
  }
  state.data = { timeline: rows.timeline, nSamples: rows.nSamples, analog, digital, group, file,
                 details: reply.details ?? null, protection, scale: state.scale,
                 extra: analogAll.slice(analogMeta.length),
                 series: new Map(analogAll.map((c) => [c.name, c.values])),
                 digitalSeries: new Map(rows.digital.map((c) => [c.name, c.values])) };
  await showDrawn(started, rows.fetched);
}

async function showDrawn(started, fetched) {
  const { view, analysis } = state;
  view.show(state.data, currentGroups());
  setActiveCursor(0);
  await view.whenDrawn();
  const analysed = performance.now();
  analysis.show(state.data, state.sets, analysisContext());
  const done = performance.now();
  testHook.lastDraw = { fetchMs: fetched - started, drawMs: done - started, analysisMs: done - analysed };
  testHook.draws++;
  showTitle();
  fillWaveformControls();
  placeFaultCursors();
  updateReadout();
  showSideNote();
  await locateFaults();
  // In the one-column layout the chart lies below the picker: bring it into sight.
  if (window.matchMedia('(max-width: 800px)').matches) $('viewer').scrollIntoView({ block: 'start' });
}

// The drawn recording's name, station, device, start and trigger in the title area.
export function showTitle() {
  const { file, timeline } = state.data;
  $('recording-title').textContent = visibleText(recordingTitle(state.data));
  document.title = `${file} — Fault records`;
  const times = [];
  if (timeline.startText) times.push(['start', 'Start ', timeline.startText]);
  else if (state.channels.startTime) times.push(['start', 'Start ', state.channels.startTime]);
  if (timeline.triggerText) times.push(['trigger', 'Trigger ', timeline.triggerText]);
  $('recording-times').replaceChildren(...times.map(([id, label, text]) => {
    const span = element('span', `time-${id}`, label);
    span.append(element('span', 'stamp', text));
    return span;
  }));
  const note = timeline.note;
  $('time-note').textContent = note;
  $('time-note').hidden = !note;
  $('time-zero').value = timeline.zero;
  $('time-zero').querySelector('option[value="trigger"]').disabled = timeline.triggerMs === null;
}

function fillWaveformControls() {
  fillOptions($('reference'), state.data.analog.map((c) => c.name), state.reference);
  state.reference = $('reference').value;
  fillOptions($('digital-jump'), state.data.digital.map((c) => c.name), $('digital-jump').value);
}

// A new time zero: the same samples stay in view and under the cursors.
export function pickZero(zero) {
  state.zero = zero;
  if (!state.data) return;
  const c = state.compare;
  const before = [state.data.timeline.axis[0], c?.timeline.axis[0]];
  state.view.setTimeline(setZero(state.data.timeline, zero));
  if (c) {
    // The second recording moves with the first: its place against it stays.
    setZero(c.timeline, zero);
    c.shift += state.data.timeline.axis[0] - before[0] - (c.timeline.axis[0] - before[1]);
    placeCompare();
  }
  showTitle();
  updateReadout();
}
