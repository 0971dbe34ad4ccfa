// The live viewer: recorder groups, their recordings, a recording's channels, then the waveform
// with cursors; every failure shown in the page. Texts from recordings go in as text only.
import * as api from './api.js';
import { backgroundColour, chartColour, cssColour, inkFor } from './colours.js';
import { channelUnit } from './units.js';
import { WaveformView } from './charts.js';
import { element } from './dom.js';
import { renderReadout, formatMs } from './readout.js';
import { nextChange } from './signal.js';
import { exportCsv, exportPng, exportSvg } from './export.js';

const $ = (id) => document.getElementById(id);

const state = {
  session: null,
  group: null,        // code of the chosen group
  file: null,
  channels: null,     // the channel reply of the chosen recording
  data: null,         // what the waveform shows
  frequency: 50,
  reference: '',
  closed: false,
};

let view = null;
let background = [7, 54, 80];
let ink = [255, 255, 255];

function showMessage(text) {
  const box = $('message');
  box.textContent = text;
  box.hidden = false;
}

function clearMessage() {
  $('message').hidden = true;
  $('message').textContent = '';
}

// Runs a step of the operator's; a failure ends up in the message box, never silently.
async function attempt(step) {
  if (state.closed) return;
  document.body.classList.add('busy');
  try {
    await step();
  } catch (e) {
    showMessage(e instanceof api.ApiError ? e.message : `Unexpected failure: ${e.message}`);
  } finally {
    document.body.classList.remove('busy');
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

function renderFiles(files) {
  pickList($('files'), files, (button, name) => {
    button.textContent = name;
    button.dataset.file = name;
  }, (name) => attempt(() => pickFile(name)));
  if (!files.length) {
    $('files').append(element('li', 'muted', 'No recordings in this group.'));
  }
}

async function pickGroup(code, knownFiles) {
  clearMessage();
  state.group = code;
  state.file = null;
  $('group-title').textContent = `of ${code}`;
  $('channels-section').hidden = true;
  $('files').replaceChildren();
  const files = knownFiles ?? (await api.getFiles(code)).files;
  renderFiles(files);
}

function formatRange(min, max) {
  const f = (v) => (Number.isFinite(v) ? String(+Number(v).toPrecision(6)) : '?');
  return `${f(min)} … ${f(max)}`;
}

function channelItem(list, name, detail, kind) {
  const li = document.createElement('li');
  li.dataset.name = name;
  const label = document.createElement('label');
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.checked = true;
  box.dataset.kind = kind;
  box.value = name;
  label.append(box, element('span', 'channel-name', name));
  if (detail) {
    label.append(element('span', 'channel-detail muted', detail));
  }
  li.append(label);
  list.append(li);
}

async function pickFile(name) {
  clearMessage();
  const reply = await api.getChannels(state.group, name);
  state.file = name;
  state.channels = reply;
  const units = state.session.units;
  $('analog-list').replaceChildren();
  $('digital-list').replaceChildren();
  for (const ai of reply.ai ?? []) {
    const unit = channelUnit(ai.name, units);
    channelItem($('analog-list'), ai.name, `${formatRange(ai.min, ai.max)}${unit ? ' ' + unit : ''}`, 'analog');
  }
  for (const di of reply.di ?? []) channelItem($('digital-list'), di, '', 'digital');
  $('recording-info').textContent =
    `Start ${reply.startTime ?? '?'} · ${reply.sampleCount ?? '?'} samples · ` +
    `${(reply.ai ?? []).length} analogue, ${(reply.di ?? []).length} digital`;
  $('channel-filter').value = '';
  filterChannels();
  $('channels-section').hidden = false;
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

function checkedNames(kind) {
  return [...document.querySelectorAll(`.channel-list input[data-kind="${kind}"]`)]
    .filter((box) => box.checked).map((box) => box.value);
}

// Pairs the rows with the channels asked for; a reply with another number of rows is told.
function pairRows(names, reply, kind) {
  if (reply.rows.length !== names.length) {
    showMessage(`The ${kind} reply has ${reply.rows.length} rows for ${names.length} channels; ` +
                'they are paired in order and may not match.');
  }
  return names.slice(0, reply.rows.length).map((name, i) => ({ name, values: reply.rows[i] }));
}

async function draw() {
  clearMessage();
  const analogNames = checkedNames('analog');
  const digitalNames = checkedNames('digital');
  if (!analogNames.length && !digitalNames.length) {
    showMessage('Pick at least one channel to draw.');
    return;
  }
  const started = performance.now();
  const group = state.group, file = state.file;
  const analogReply = analogNames.length ? await api.getWaveform(group, file, analogNames, 0) : null;
  const digitalReply = digitalNames.length ? await api.getWaveform(group, file, digitalNames, 1) : null;
  const fetched = performance.now();
  const interval = (analogReply ?? digitalReply).interval;
  let intervalMs = interval / 1000;
  if (!(intervalMs > 0)) {
    showMessage('The reply gives no sampling interval; the time axis counts samples as milliseconds.');
    intervalMs = 1;
  }
  const colours = state.session.chartColors;
  const analog = analogReply ? pairRows(analogNames, analogReply, 'analogue').map((c, i) => ({
    ...c, unit: channelUnit(c.name, state.session.units), colour: chartColour(colours, i) })) : [];
  const digital = digitalReply ? pairRows(digitalNames, digitalReply, 'digital') : [];
  const nSamples = Math.max(0, ...[...analog, ...digital].map((c) => c.values.length));
  if (nSamples === 0) {
    showMessage('The recording delivered no samples for these channels.');
    return;
  }
  state.data = { intervalMs, nSamples, analog, digital };
  view.show(state.data);
  setActiveCursor(0);
  await view.whenDrawn();
  document.body.dataset.drawMs = String(performance.now() - started);
  document.body.dataset.fetchMs = String(fetched - started);
  document.body.dataset.drawCount = String(Number(document.body.dataset.drawCount ?? 0) + 1);
  $('recording-title').textContent = `${group} / ${file}`;
  fillWaveformControls();
  updateReadout();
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
}

function updateRangeInfo(min, max) {
  const info = $('range-info');
  info.textContent = `Shown: ${formatMs(min)} to ${formatMs(max)} (${formatMs(max - min)})`;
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
  // Brings the change into view when it lies outside.
  const ms = index * state.data.intervalMs;
  if (ms < view.range.min || ms > view.range.max) {
    const half = (view.range.max - view.range.min) / 2;
    view.setRange(ms - half, ms + half);
  }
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
  $('frequency').addEventListener('change', () => { state.frequency = Number($('frequency').value); updateReadout(); });
  $('reference').addEventListener('change', () => { state.reference = $('reference').value; updateReadout(); });
  $('prev-change').addEventListener('click', () => jumpToChange(-1));
  $('next-change').addEventListener('click', () => jumpToChange(1));
  const stem = () => (state.file ?? 'waveform').replace(/\.[^.]*$/, '');
  $('export-png').addEventListener('click', () => state.data && exportPng(view, background, ink, `${stem()}.png`));
  $('export-svg').addEventListener('click', () => state.data &&
    exportSvg(view, background, ink, state.session.gridLineVisible !== 0, `${stem()}.svg`));
  $('export-csv').addEventListener('click', () => state.data && exportCsv(view, `${stem()}.csv`));
  $('close').addEventListener('click', () => attempt(closeViewer));
  document.addEventListener('keydown', onKey);
}

async function start() {
  bindControls();
  const session = await api.getSession();
  state.session = session;
  applyDisplaySettings(session);
  const colours = session.chartColors;
  view = new WaveformView($('charts'), {
    background, ink,
    grid: Number(session.gridLineVisible) !== 0,
    digitalColour: (k) => chartColour(colours, k),
    onCursor: (k) => { setActiveCursor(k); updateReadout(); },
    onRange: updateRangeInfo,
  });
  const groups = Array.isArray(session.groups) ? session.groups : [];
  renderGroups(groups);
  if (!groups.length) showMessage('The group table lists no recorder group.');
  else if (Array.isArray(session.fileNames)) {
    // The first file list came with the dialog: it belongs to the first group.
    $('groups').querySelector('button').setAttribute('aria-current', 'true');
    await pickGroup(groups[0].code, session.fileNames);
  }
  document.body.dataset.ready = 'true';
}

attempt(start);
