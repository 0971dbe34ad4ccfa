// The live viewer: recorder groups, their recordings, a recording's channels, then the waveform
// with cursors; every failure shown in the page. Texts from recordings go in as text only.
import * as api from './api.js';
import { backgroundColour, chartColour, cssColour, inkFor } from './colours.js';
import { kStripHeights, WaveformView } from './charts.js';
import { element } from './dom.js';
import { renderReadout, formatMs } from './readout.js';
import { nextChange } from '../analysis/signal.js';
import { exportCsv, exportPng, exportSvg } from './export.js';
import { channelsOf, phaseText, powerFrequencyOf } from '../analysis/channel_meta.js';
import { axisUnit, makeTimeline, setZero } from '../analysis/timeline.js';
import { PickSequence } from '../analysis/pick_sequence.js';
import { causeTitle } from '../analysis/causes.js';
import { AnalysisPanel } from './analysis_panel.js';
import { checkSet, findPhaseSets } from '../analysis/phase_sets.js';
import { digitalKind } from '../analysis/fault_summary.js';
import { alignmentShift } from '../analysis/compare_align.js';
import { renderCompare } from './compare_readout.js';
import { RecordingList } from './recording_list.js';
import { followGroup } from './recording_feed.js';

const $ = (id) => document.getElementById(id);

const state = {
  session: null,
  group: null,        // code of the chosen group
  file: null,
  channels: null,     // the channel reply of the chosen recording
  meta: null,         // its channels' units, phases and scaling (channel_meta.js)
  data: null,         // what the waveform shows
  frequency: 50,
  reference: '',
  zero: null,         // the operator's time zero, 'first' or 'trigger'; null: the recording's default
  drawing: false,
  closed: false,
  sets: [],           // the three-phase sets of the chosen recording (found, then the operator's)
  overlay: null,      // channel names strip by strip where the operator overlays; null: one each
  compare: null,      // the second recording drawn below the first: {group, file, timeline, analog, shift, ...}
};

// Each group or recording pick makes the answers asked for before it stale.
const picks = new PickSequence();

// Thrown in place of an answer that no longer belongs to what the operator looks at.
class StaleAnswer extends Error {}

// The answer of a query asked for under ticket, or StaleAnswer when the operator picked on.
async function fresh(ticket, query) {
  let answer, failure = null;
  try {
    answer = await query;
  } catch (e) {
    failure = e;
  }
  if (!picks.isCurrent(ticket)) throw new StaleAnswer();
  if (failure) throw failure;
  return answer;
}

let view = null;
let analysis = null;
let background = [7, 54, 80];
let ink = [255, 255, 255];

// The message box lies over the page, so that showing it moves nothing; kind names the cause.
function showMessage(text, kind = '') {
  const box = $('message');
  const title = causeTitle(kind);
  box.replaceChildren(...(title ? [element('strong', 'cause', `${title}: `)] : []), element('span', 'text', text),
                      dismissButton());
  box.dataset.cause = kind;
  box.hidden = false;
}

function dismissButton() {
  const button = element('button', 'dismiss', '×');
  button.type = 'button';
  button.title = 'Dismiss the message';
  button.addEventListener('click', clearMessage);
  return button;
}

function clearMessage() {
  $('message').hidden = true;
  $('message').replaceChildren();
  delete $('message').dataset.cause;
}

// Runs a step of the operator's; a failure ends up in the message box, never silently. An
// answer that came too late for what the operator now looks at is dropped without a word.
async function attempt(step) {
  if (state.closed) return;
  try {
    await step();
  } catch (e) {
    if (e instanceof StaleAnswer) {
      document.body.dataset.staleAnswers = String(Number(document.body.dataset.staleAnswers ?? 0) + 1);
      return;
    }
    if (e instanceof api.ApiError) showMessage(e.message, e.kind);
    else showMessage(`Unexpected failure: ${e.message}`);
  }
}

// While queries run the page says which and for how long, in whole seconds.
const waiting = new Map();  // one key per query -> {label, since}
let waitTicker = null;

function showWaiting() {
  const note = $('busy');
  if (!waiting.size) {
    note.hidden = true;
    document.body.classList.remove('busy');
    clearInterval(waitTicker);
    waitTicker = null;
    return;
  }
  const { label, since } = [...waiting.values()].pop();
  const seconds = Math.floor((performance.now() - since) / 1000);
  note.textContent = `Waiting for ${label}… ${seconds} s`;
  note.dataset.seconds = String(seconds);
  note.hidden = false;
  document.body.classList.add('busy');
}

async function whileWaiting(label, promise) {
  const key = {};
  waiting.set(key, { label, since: performance.now() });
  showWaiting();
  waitTicker ??= setInterval(showWaiting, 250);
  try {
    return await promise;
  } finally {
    waiting.delete(key);
    showWaiting();
  }
}

function pickList(list, items, render, onPick) {
  list.replaceChildren();
  for (const item of items) {
    const li = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    render(button, item);
    button.addEventListener('click', () => {
      for (const b of list.querySelectorAll('button')) b.removeAttribute('aria-current');
      button.setAttribute('aria-current', 'true');
      onPick(item);
    });
    li.append(button);
    list.append(li);
  }
}

function applyDisplaySettings(session) {
  background = backgroundColour(session.bkColor);
  ink = inkFor(background);
  const root = document.documentElement.style;
  root.setProperty('--bg', cssColour(background));
  root.setProperty('--ink', cssColour(ink));
  root.setProperty('--ink-soft', cssColour(ink, 0.65));
  root.setProperty('--panel', cssColour(ink, 0.06));
  root.setProperty('--line', cssColour(ink, 0.2));
}

function renderGroups(groups) {
  pickList($('groups'), groups, (button, g) => {
    button.append(element('span', 'group-number', String(g.number)), element('span', 'group-code', g.code),
                  element('span', 'group-desc', g.desc));
    button.dataset.code = g.code;
  }, (g) => attempt(() => pickGroup(g.code)));
}

let recordings = null;  // the recordings list of the chosen group (recording_list.js)
let groupPicks = 0;     // counts group picks: the list follows the latest group only

function makeRecordingList() {
  const parts = { viewport: $('files'), filter: $('file-filter'), from: $('file-from'), to: $('file-to'),
                  sort: $('file-sort'), count: $('file-count'), newCount: $('file-new-count'), newest: $('file-newest'),
                  dates: $('file-dates'), range: $('file-range') };
  recordings = new RecordingList(parts, (name) => attempt(() => pickFile(name)));
}

async function pickGroup(code, knownFiles) {
  clearMessage();
  const ticket = picks.next();
  state.group = code;
  state.file = null;
  $('group-title').textContent = `of ${code}`;
  $('channels-section').hidden = true;
  recordings.clear();
  const files = knownFiles ?? (await fresh(ticket, whileWaiting(`the recordings of ${code}`, api.getFiles(code)))).files;
  recordings.show(files);
  const groupPick = ++groupPicks;
  followGroup(code, recordings, () => groupPick === groupPicks && !state.closed);
}

function formatRange(min, max) {
  const f = (v) => (Number.isFinite(v) ? String(+Number(v).toPrecision(6)) : '?');
  return `${f(min)} … ${f(max)}`;
}

function channelItem(list, name, detail, kind, index) {
  const li = document.createElement('li');
  li.dataset.name = name;
  const label = document.createElement('label');
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.checked = true;
  box.dataset.kind = kind;
  box.dataset.index = String(index);
  box.value = name;
  label.append(box, element('span', 'channel-name', name));
  if (detail) {
    const span = element('span', 'channel-detail muted', detail);
    span.title = detail;  // the list is narrow: the whole text on hover
    label.append(span);
  }
  li.append(label);
  list.append(li);
}

// The recording's details as the page shows them beside the channels: station, device, rates.
function recordingInfo(reply) {
  const d = reply.details;
  const counts = `${reply.sampleCount ?? '?'} samples · ${(reply.ai ?? []).length} analogue, ${(reply.di ?? []).length} digital`;
  if (!d) return `Start ${reply.startTime ?? '?'} · ${counts}`;
  const rates = Array.isArray(d.rates) && d.rates.some((r) => r.rate > 0)
    ? d.rates.map((r) => `${+Number(r.rate).toPrecision(8)} Hz to sample ${r.lastSample}`).join(', ') : 'time stamps';
  const line = Number.isFinite(d.lineFrequency) ? ` · line ${d.lineFrequency} Hz` : '';
  return `${d.station ?? ''} · ${d.device ?? ''} · Start ${d.start ?? reply.startTime ?? '?'} · ${counts} · ${rates}${line}`;
}

// The note that the recording's details are missing, with the library's reason.
function detailsNote(reply) {
  if (reply.details) return '';
  const message = reply.detailsMessage || 'no recording details from the server: times from the reply\'s interval';
  const why = reply.detailsReason || reply.detailsCause;
  return why ? `${message} (${why})` : message;
}

async function pickFile(name) {
  clearMessage();
  const ticket = picks.next();
  $('channels-section').hidden = true;
  const reply = await fresh(ticket, whileWaiting(`the channels of ${name}`, api.getChannels(state.group, name)));
  state.file = name;
  state.channels = reply;
  state.meta = channelsOf(reply, state.session.units);
  $('analog-list').replaceChildren();
  $('digital-list').replaceChildren();
  state.meta.analog.forEach((ai, i) => {
    const parts = [formatRange(ai.min, ai.max) + (ai.unit ? ` ${ai.unit}` : ''), phaseText(ai)].filter(Boolean);
    channelItem($('analog-list'), ai.name, parts.join(' · '), 'analog', i);
  });
  state.meta.digital.forEach((di, i) => channelItem($('digital-list'), di.name, phaseText(di), 'digital', i));
  $('recording-info').textContent = recordingInfo(reply);
  const note = detailsNote(reply);
  $('details-note').textContent = note;
  $('details-note').hidden = !note;
  setFrequency(powerFrequencyOf(reply.details?.lineFrequency), reply.details?.lineFrequency);
  state.sets = findPhaseSets(state.meta.analog);
  state.overlay = null;
  if (state.compare) dropCompare();
  renderSets();
  $('channel-filter').value = '';
  filterChannels();
  $('channels-section').hidden = false;
}

// The power frequency the readout uses; the recording's own sets it, the operator may change it.
function setFrequency(hz, fromRecording) {
  state.frequency = hz;
  $('frequency').value = String(hz);
  $('frequency').title = Number.isFinite(fromRecording)
    ? `The recording gives ${fromRecording} Hz` : 'The recording gives no line frequency';
}

function filterChannels() {
  const needle = $('channel-filter').value.trim().toLowerCase();
  for (const li of document.querySelectorAll('.channel-list li')) {
    li.hidden = needle !== '' && !li.dataset.name.toLowerCase().includes(needle);
  }
}

function pickShown(checked) {
  for (const li of document.querySelectorAll('.channel-list li')) {
    if (!li.hidden) li.querySelector('input').checked = checked;
  }
}

// The picked channels of a kind: their place in the channel reply, in its order.
function checkedIndices(kind) {
  return [...document.querySelectorAll(`.channel-list input[data-kind="${kind}"]`)]
    .filter((box) => box.checked).map((box) => Number(box.dataset.index));
}

// Pairs the rows with the channels asked for; a reply with another number of rows is told.
function pairRows(channels, reply, kind) {
  if (reply.rows.length !== channels.length) {
    showMessage(`The ${kind} reply has ${reply.rows.length} rows for ${channels.length} channels; ` +
                'they are paired in order and may not match.');
  }
  return channels.slice(0, reply.rows.length).map((meta, i) => ({ ...meta, values: reply.rows[i] }));
}

async function draw() {
  if (state.drawing) return;
  clearMessage();
  const analogMeta = checkedIndices('analog').map((i) => state.meta.analog[i]);
  const digitalMeta = checkedIndices('digital').map((i) => state.meta.digital[i]);
  if (!analogMeta.length && !digitalMeta.length) {
    showMessage('Pick at least one channel to draw.');
    return;
  }
  state.drawing = true;
  $('draw').disabled = true;
  try {
    await drawPicked(analogMeta, digitalMeta);
  } finally {
    state.drawing = false;
    $('draw').disabled = state.closed;
  }
}

async function drawPicked(analogMeta, digitalMeta) {
  const started = performance.now();
  const ticket = picks.current;
  const group = state.group, file = state.file, reply = state.channels;
  const names = (list) => list.map((c) => c.name);
  // The summary needs the three-phase sets and the trip, start and breaker channels too: they
  // come with the same queries, after the picked ones, and are not drawn; a Draw of no digital
  // channel asks for none.
  const analogAsked = withExtra(analogMeta, state.meta.analog, setChannelNames(state.sets));
  const digitalAsked = withExtra(digitalMeta, state.meta.digital,
    new Set(state.meta.digital.filter((d) => digitalKind(d.name)).map((d) => d.name)));
  const fetchRows = async () => ({
    analog: analogAsked.length ? await api.getWaveform(group, file, names(analogAsked), 0) : null,
    digital: digitalAsked.length ? await api.getWaveform(group, file, names(digitalAsked), 1) : null,
  });
  const replies = await fresh(ticket, whileWaiting(`the waveform of ${file}`, fetchRows()));
  const fetched = performance.now();
  const colours = state.session.chartColors;
  const analogAll = replies.analog ? pairRows(analogAsked, replies.analog, 'analogue').map((c, i) => ({
    ...c, phaseText: phaseText(c), colour: chartColour(colours, i) })) : [];
  const digitalAll = replies.digital ? pairRows(digitalAsked, replies.digital, 'digital') : [];
  const analog = analogAll.slice(0, analogMeta.length);
  const digital = digitalAll.slice(0, digitalMeta.length);
  const nSamples = Math.max(0, ...[...analog, ...digital].map((c) => c.values.length));
  if (nSamples === 0) {
    showMessage('The recording delivered no samples for these channels.');
    return;
  }
  const details = reply.details ?? null;
  const timeline = makeTimeline(details, nSamples, (replies.analog ?? replies.digital).interval, detailsNote(reply),
                                state.zero);
  // A sample without a readable time stamp has no place on the axis: it is left out.
  for (const channel of [...analogAll, ...digitalAll]) for (const i of timeline.unstamped) channel.values[i] = NaN;
  state.data = { timeline, nSamples, analog, digital, group, file, details,
                 series: new Map(analogAll.map((c) => [c.name, c.values])),
                 digitalSeries: new Map(digitalAll.map((c) => [c.name, c.values])),
                 protection: state.meta.digital.filter((d) => digitalKind(d.name)).map((d) => d.name) };
  view.show(state.data, stripGroups());
  setActiveCursor(0);
  await view.whenDrawn();
  const analysed = performance.now();
  analysis.show(state.data, state.sets, analysisContext());
  document.body.dataset.analysisMs = String(performance.now() - analysed);
  document.body.dataset.drawMs = String(performance.now() - started);
  document.body.dataset.fetchMs = String(fetched - started);
  document.body.dataset.drawCount = String(Number(document.body.dataset.drawCount ?? 0) + 1);
  showTitle();
  fillWaveformControls();
  updateReadout();
  // In the one-column layout the chart lies below the picker: bring it into sight.
  if (window.matchMedia('(max-width: 800px)').matches) $('viewer').scrollIntoView({ block: 'start' });
}

// The drawn recording's name, station, device, start and trigger in the title area.
function showTitle() {
  const { group, file, details, timeline } = state.data;
  const where = details ? [details.station, details.device].filter(Boolean).join(' · ') : '';
  $('recording-title').textContent = `${group} / ${file}${where ? ' — ' + where : ''}`;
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

// The lines that head an export: what is drawn, where it was recorded, when it starts.
function exportHeading() {
  const { group, file, details, timeline } = state.data;
  const lines = [`${file} (${group})`];
  if (details) lines.push(`Station ${details.station ?? ''} · device ${details.device ?? ''}`);
  const start = timeline.startText || state.channels.startTime || '';
  lines.push(`Start ${start}${timeline.triggerText ? ' · trigger ' + timeline.triggerText : ''}`);
  return lines;
}

function fillOptions(select, names, keep) {
  select.replaceChildren();
  for (const name of names) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = name;
    select.append(option);
  }
  if (names.includes(keep)) select.value = keep;
}

function fillWaveformControls() {
  const analogNames = state.data.analog.map((c) => c.name);
  fillOptions($('reference'), analogNames, state.reference);
  state.reference = $('reference').value;
  fillOptions($('digital-jump'), state.data.digital.map((c) => c.name), $('digital-jump').value);
}

function updateReadout() {
  if (!state.data) return;
  renderReadout($('cursor-summary'), $('readout-body'), {
    data: state.data, cursors: view.cursors, frequency: state.frequency, reference: state.reference });
  if (state.compare) {
    const cursorsMs = view.cursors.map((i) => (i === null ? null : view.timeOf(i)));
    renderCompare($('cursor-summary'), $('readout-body'), state.compare, cursorsMs, state.frequency);
  }
  analysis.update(analysisContext());
}

// The groups to compare with, and the recordings of the chosen one (its own file list query).
function fillCompareGroups(groups) {
  fillOptions($('compare-group'), groups.map((g) => g.code), '');
}

async function pickCompareGroup(code, knownFiles) {
  const files = knownFiles ?? (await whileWaiting(`the recordings of ${code}`, api.getFiles(code))).files;
  fillOptions($('compare-file'), files, $('compare-file').value);
}

// The second recording: its channels, then the waveform of the drawn channels it has too (all
// of its analogue channels when it has none of them), one query after the other.
async function compare() {
  if (!state.data || state.drawing) {
    showMessage('Draw a recording first, then compare another with it.');
    return;
  }
  const group = $('compare-group').value, file = $('compare-file').value;
  if (!group || !file) {
    showMessage('Pick a group and a recording to compare with.');
    return;
  }
  clearMessage();
  state.drawing = true;
  try {
    const ticket = picks.current;
    const reply = await fresh(ticket, whileWaiting(`the channels of ${file}`, api.getChannels(group, file)));
    const meta = channelsOf(reply, state.session.units);
    const drawn = new Set(state.data.analog.map((c) => c.name));
    const same = meta.analog.filter((c) => drawn.has(c.name));
    const chosen = same.length ? same : meta.analog;
    if (!chosen.length) throw new api.ApiError(`${file} has no analogue channel to compare.`);
    const query = api.getWaveform(group, file, chosen.map((c) => c.name), 0);
    const wave = await fresh(ticket, whileWaiting(`the waveform of ${file}`, query));
    const first = state.data.analog;
    const analog = pairRows(chosen, wave, 'analogue').map((c) => ({
      ...c, phaseText: phaseText(c),
      colour: first.find((f) => f.name === c.name)?.colour ?? chartColour(state.session.chartColors, 0) }));
    const n = Math.max(0, ...analog.map((c) => c.values.length));
    const timeline = makeTimeline(reply.details ?? null, n, wave.interval, detailsNote(reply),
                                  state.data.timeline.zero);
    const station = reply.details?.station ? ` — ${reply.details.station}` : '';
    state.compare = { group, file, tag: 'B', label: `${group} / ${file}${station}`, timeline, analog, shift: 0,
                      axis: timeline.axis };
    align();
  } finally {
    state.drawing = false;
  }
}

// Places the compared recording on the axis as the alignment choice says.
function align() {
  const c = state.compare;
  if (!c) return;
  const cursorsMs = view.cursors.map((i) => (i === null ? null : view.timeOf(i)));
  const mode = $('compare-align').value;
  const { shift, note } = alignmentShift(mode, state.data.timeline, c.timeline, cursorsMs, c.shift);
  if (note) showMessage(note);
  c.shift = shift;
  placeCompare();
  // Both cursors now stand on the instant they marked, so aligning again changes nothing.
  if (mode === 'cursors' && !note) view.setCursor(1, view.cursors[0]);
}

function placeCompare() {
  const c = state.compare;
  c.axis = Float64Array.from(c.timeline.axis, (t) => t + c.shift);
  $('compare-tools').dataset.shift = String(c.shift);
  view.setCompare(c);
  updateReadout();
}

function dropCompare() {
  state.compare = null;
  delete $('compare-tools').dataset.shift;
  view.setCompare(null);
  updateReadout();
}

function analysisContext() {
  return { cursors: view.cursors, active: view.activeCursor, frequency: state.frequency, reference: state.reference };
}

// The picked channels, then those of extra (a set of names) not among them, in the reply's order;
// nothing more where nothing is picked, so that no query is added to a Draw.
function withExtra(picked, all, extra) {
  if (!picked.length) return picked;
  const chosen = new Set(picked.map((c) => c.name));
  return [...picked, ...all.filter((c) => extra.has(c.name) && !chosen.has(c.name))];
}

// The drawn analogue channels' indices strip by strip, from the operator's overlay: channels it
// does not name get a strip each, in their order.
function stripGroups() {
  const names = state.data.analog.map((c) => c.name);
  const groups = [];
  const placed = new Set();
  for (const group of state.overlay ?? []) {
    const indices = group.map((n) => names.indexOf(n)).filter((i) => i >= 0 && !placed.has(i));
    if (!indices.length) continue;
    indices.forEach((i) => placed.add(i));
    groups.push(indices);
  }
  names.forEach((_, i) => { if (!placed.has(i)) groups.push([i]); });
  return groups.sort((a, b) => a[0] - b[0]);
}

function regroup(groups) {
  state.overlay = groups.map((g) => g.map((i) => state.data.analog[i].name));
  view.regroup(stripGroups());
}

// The voltages of each set in one strip, its currents in another; pressed again, one strip each.
function toggleSetStrips() {
  if (!state.data) return;
  if (state.overlay) {
    state.overlay = null;
    view.regroup(stripGroups());
  } else {
    state.overlay = state.sets.map((set) => [set.a, set.b, set.c, set.n].filter(Boolean));
    view.regroup(stripGroups());
  }
  $('overlay-sets').setAttribute('aria-pressed', String(state.overlay !== null));
}

function joinStrips(from, to) {
  const groups = view.groups.map((g) => [...g]);
  groups[to].push(...groups[from]);
  groups.splice(from, 1);
  regroup(groups);
}

function splitStrip(g) {
  const groups = view.groups.map((x) => [...x]);
  groups.splice(g, 1, ...groups[g].map((i) => [i]));
  regroup(groups);
}

function setChannelNames(sets) {
  return new Set(sets.flatMap((s) => [s.a, s.b, s.c, s.n].filter(Boolean)));
}

// The summary's links: the active cursor to a sample, brought into view.
function cursorTo(index) {
  if (!state.data) return;
  view.setCursor(view.activeCursor, index);
  view.reveal(index);
}

// The sets as the operator sees them, each with a button that drops it; the form adds one.
function renderSets() {
  const list = $('set-list');
  list.replaceChildren(...state.sets.map((set, i) => {
    const channels = [set.a, set.b, set.c].join(', ') + (set.n ? `, N ${set.n}` : '');
    const li = element('li', '', `${set.label}: ${channels} (${set.quantity}, from ${set.from}) `);
    li.dataset.set = set.label;
    const drop = element('button', 'set-drop', 'Drop');
    drop.type = 'button';
    drop.addEventListener('click', () => { state.sets.splice(i, 1); setsChanged(); });
    li.append(drop);
    return li;
  }));
  if (!state.sets.length) list.append(element('li', 'muted', 'none found: pick the three channels of a set below'));
  const names = ['', ...state.meta.analog.map((c) => c.name)];
  for (const id of ['set-a', 'set-b', 'set-c', 'set-n']) fillOptions($(id), names, $(id).value);
}

function addSet() {
  const picked = ['set-a', 'set-b', 'set-c', 'set-n'].map((id) => $(id).value);
  const { set, reason } = checkSet(state.meta.analog, picked);
  if (!set) {
    showMessage(`No set: ${reason}.`);
    return;
  }
  clearMessage();
  state.sets = [...state.sets.filter((s) => ![s.a, s.b, s.c].some((n) => [set.a, set.b, set.c].includes(n))), set];
  setsChanged();
}

function setsChanged() {
  renderSets();
  if (!state.data) return;
  const missing = [...setChannelNames(state.sets)].filter((n) => !state.data.series.has(n));
  if (missing.length) showMessage(`Draw again to fetch ${missing.join(', ')} for the sets.`);
  analysis.show(state.data, state.sets, analysisContext());
}

function updateRangeInfo(min, max) {
  const info = $('range-info');
  const { unit, scale } = axisUnit(max - min);
  const f = (ms) => (unit === 's' ? `${(ms / scale).toFixed(3)} s` : formatMs(ms));
  info.textContent = `Shown: ${f(min)} to ${f(max)} (${f(max - min)})`;
  info.dataset.min = String(min);
  info.dataset.max = String(max);
}

function moveCursor(step) {
  if (!state.data) return;
  const k = view.activeCursor;
  const now = view.cursors[k] ?? view.indexAt((view.range.min + view.range.max) / 2);
  view.setCursor(k, now + step);
}

function jumpToChange(direction) {
  if (!state.data) return;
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

// A new time zero: the same samples stay in view and under the cursors.
function pickZero(zero) {
  state.zero = zero;
  if (!state.data) return;
  const c = state.compare;
  const before = [state.data.timeline.axis[0], c?.timeline.axis[0]];
  view.setTimeline(setZero(state.data.timeline, zero));
  if (c) {
    // The second recording moves with the first: its place against it stays.
    setZero(c.timeline, zero);
    c.shift += (state.data.timeline.axis[0] - before[0]) - (c.timeline.axis[0] - before[1]);
    placeCompare();
  }
  showTitle();
  updateReadout();
}

function setActiveCursor(k) {
  view.activeCursor = k;
  document.querySelector(`input[name="cursor"][value="${k}"]`).checked = true;
}

async function closeViewer() {
  await api.closeDialog();
  state.closed = true;
  document.body.classList.add('closed');
  for (const control of document.querySelectorAll('button, input, select')) control.disabled = true;
  showMessage('The viewer is closed. This tab can be closed too.');
}

function onKey(e) {
  const target = e.target;
  if (target instanceof HTMLInputElement && target.type !== 'checkbox' && target.type !== 'radio') return;
  if (target instanceof HTMLSelectElement || e.altKey || e.ctrlKey || e.metaKey || !state.data) return;
  const actions = {
    ArrowLeft: () => moveCursor(e.shiftKey ? -10 : -1),
    ArrowRight: () => moveCursor(e.shiftKey ? 10 : 1),
    c: () => setActiveCursor(1 - view.activeCursor),
    n: () => jumpToChange(1),
    p: () => jumpToChange(-1),
    '+': () => view.zoom(0.5),
    '=': () => view.zoom(0.5),
    '-': () => view.zoom(2),
    '[': () => view.pan(-0.25),
    ']': () => view.pan(0.25),
    0: () => view.reset(),
    Home: () => view.reset(),
    s: () => analysis.summarize(),
    o: () => toggleSetStrips(),
  };
  const action = actions[e.key];
  if (action) {
    e.preventDefault();
    action();
  }
}

function bindControls() {
  $('channel-filter').addEventListener('input', filterChannels);
  $('pick-all').addEventListener('click', () => pickShown(true));
  $('pick-none').addEventListener('click', () => pickShown(false));
  $('draw').addEventListener('click', () => attempt(draw));
  $('zoom-in').addEventListener('click', () => state.data && view.zoom(0.5));
  $('zoom-out').addEventListener('click', () => state.data && view.zoom(2));
  $('pan-left').addEventListener('click', () => state.data && view.pan(-0.25));
  $('pan-right').addEventListener('click', () => state.data && view.pan(0.25));
  $('reset').addEventListener('click', () => state.data && view.reset());
  for (const radio of document.querySelectorAll('input[name="cursor"]')) {
    radio.addEventListener('change', () => { view.activeCursor = Number(radio.value); });
  }
  $('frequency').addEventListener('change', () => {
    state.frequency = Number($('frequency').value);
    updateReadout();
    if (state.data) analysis.summarize();
  });
  $('set-add').addEventListener('click', addSet);
  $('compare-group').addEventListener('change', () => attempt(() => pickCompareGroup($('compare-group').value)));
  $('compare').addEventListener('click', () => attempt(compare));
  $('compare-drop').addEventListener('click', dropCompare);
  $('compare-align').addEventListener('change', () => state.compare && align());
  $('overlay-sets').addEventListener('click', toggleSetStrips);
  $('time-zero').addEventListener('change', () => pickZero($('time-zero').value));
  $('strip-height').addEventListener('change', () => view.setStripHeight(kStripHeights[$('strip-height').value]));
  $('reference').addEventListener('change', () => { state.reference = $('reference').value; updateReadout(); });
  $('prev-change').addEventListener('click', () => jumpToChange(-1));
  $('next-change').addEventListener('click', () => jumpToChange(1));
  const stem = () => (state.data?.file ?? 'waveform').replace(/\.[^.]*$/, '');
  $('export-png').addEventListener('click', () => state.data &&
    exportPng(view, background, ink, `${stem()}.png`, exportHeading(), analysis.exportFigures()));
  $('export-svg').addEventListener('click', () => state.data &&
    exportSvg(view, background, ink, state.session.gridLineVisible !== 0, `${stem()}.svg`, exportHeading(),
              analysis.exportFigures()));
  $('export-csv').addEventListener('click', () => state.data && exportCsv(view, `${stem()}.csv`));
  $('close').addEventListener('click', () => attempt(closeViewer));
  document.addEventListener('keydown', onKey);
}

async function start() {
  makeRecordingList();
  bindControls();
  const session = await api.getSession();
  state.session = session;
  applyDisplaySettings(session);
  const colours = session.chartColors;
  view = new WaveformView($('charts'), {
    background, ink,
    grid: Number(session.gridLineVisible) !== 0,
    digitalColour: (k) => chartColour(colours, k),
    stripHeight: kStripHeights[$('strip-height').value],
    onCursor: () => updateReadout(),
    onRange: updateRangeInfo,
    onJoin: joinStrips,
    onSplit: splitStrip,
  });
  analysis = new AnalysisPanel({ ink, onJump: cursorTo });
  const groups = Array.isArray(session.groups) ? session.groups : [];
  renderGroups(groups);
  fillCompareGroups(groups);
  if (!groups.length) showMessage('The group table lists no recorder group.');
  else if (Array.isArray(session.fileNames)) {
    // The first file list came with the dialog: it belongs to the first group.
    $('groups').querySelector('button').setAttribute('aria-current', 'true');
    await pickGroup(groups[0].code, session.fileNames);
    await pickCompareGroup(groups[0].code, session.fileNames);
  }
  document.body.dataset.ready = 'true';
}

attempt(start);
