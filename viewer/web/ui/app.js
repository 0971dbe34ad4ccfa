// The live viewer: recorder groups, their recordings, a recording's channels, then the waveform
// with cursors; every failure shown in the page. Texts from recordings go in as text only. The
// state lives in state.js; the flows in pick_flow, draw_flow, compare_flow, sets_flow,
// cursor_flow and export_flow; this module starts the page and binds its controls.
import * as api from './api.js';
import { backgroundColour, chartColour, cssColour, inkFor } from './colours.js';
import { kAxisWidths, kStripHeights, WaveformView } from './charts.js';
import { formatMs } from './readout.js';
import { axisUnit } from '../analysis/timeline.js';
import { AnalysisPanel } from './analysis_panel.js';
import { makeLocationPanel } from './location_flow.js';
import { attempt, showMessage } from './messages.js';
import { state } from './state.js';
import { testHook } from './test_hook.js';
import { filterChannels, openFound, pickGroup, pickShown, renderGroups } from './pick_flow.js';
import { bindSearch } from './recording_search.js';
import { draw, pickZero } from './draw_flow.js';
import { align, compare, dropCompare, fillCompareGroups, pickCompareGroup } from './compare_flow.js';
import { addSet, joinStrips, splitStrip, toggleSetStrips } from './sets_flow.js';
import { cursorTo, jumpToChange, updateReadout } from './cursor_flow.js';
import { csvExport, pngExport, svgExport } from './export_flow.js';
import { onKey } from './keys.js';
import { chooseSide } from './scale_flow.js';

const $ = (id) => document.getElementById(id);

function applyDisplaySettings(session) {
  state.background = backgroundColour(session.bkColor);
  state.ink = inkFor(state.background);
  const { background, ink } = state;
  const root = document.documentElement.style;
  root.setProperty('--bg', cssColour(background));
  root.setProperty('--ink', cssColour(ink));
  root.setProperty('--ink-soft', cssColour(ink, 0.65));
  root.setProperty('--panel', cssColour(ink, 0.06));
  root.setProperty('--line', cssColour(ink, 0.2));
}

function updateRangeInfo(min, max) {
  const info = $('range-info');
  const { unit, scale } = axisUnit(max - min);
  const f = (ms) => (unit === 's' ? `${(ms / scale).toFixed(3)} s` : formatMs(ms));
  info.textContent = `Shown: ${f(min)} to ${f(max)} (${f(max - min)})`;
  info.dataset.min = String(min);
  info.dataset.max = String(max);
}

async function closeViewer() {
  await api.closeDialog();
  state.closed = true;
  document.body.classList.add('closed');
  for (const control of document.querySelectorAll('button, input, select')) control.disabled = true;
  showMessage('The viewer is closed. This tab can be closed too.');
}

// Runs action on the view once something is drawn.
const onView = (action) => () => state.data && action(state.view);

function bindControls() {
  const on = (id, event, handler) => $(id).addEventListener(event, handler);
  on('channel-filter', 'input', filterChannels);
  on('pick-all', 'click', () => pickShown(true));
  on('pick-none', 'click', () => pickShown(false));
  on('draw', 'click', () => attempt(draw));
  on('zoom-in', 'click', onView((view) => view.zoom(0.5)));
  on('zoom-out', 'click', onView((view) => view.zoom(2)));
  on('pan-left', 'click', onView((view) => view.pan(-0.25)));
  on('pan-right', 'click', onView((view) => view.pan(0.25)));
  on('reset', 'click', onView((view) => view.reset()));
  for (const radio of document.querySelectorAll('input[name="cursor"]')) {
    radio.addEventListener('change', () => {
      state.view.activeCursor = Number(radio.value);
    });
  }
  on('frequency', 'change', () => {
    state.frequency = Number($('frequency').value);
    updateReadout();
    if (state.data) state.analysis.summarize();
  });
  on('set-add', 'click', addSet);
  on('compare-group', 'change', () => attempt(() => pickCompareGroup($('compare-group').value)));
  on('compare', 'click', () => attempt(compare));
  on('compare-drop', 'click', dropCompare);
  on('compare-align', 'change', () => state.compare && align());
  on('overlay-sets', 'click', toggleSetStrips);
  on('time-zero', 'change', () => pickZero($('time-zero').value));
  on('strip-height', 'change', () => state.view.setStripHeight(kStripHeights[$('strip-height').value]));
  on('axis-width', 'change', () => state.view.setAxisWidth(kAxisWidths[$('axis-width').value]));
  on('value-scale', 'change', () => chooseSide($('value-scale').value));
  on('reference', 'change', () => {
    state.reference = $('reference').value;
    updateReadout();
  });
  on('prev-change', 'click', () => jumpToChange(-1));
  on('next-change', 'click', () => jumpToChange(1));
  on('export-png', 'click', pngExport);
  on('export-svg', 'click', svgExport);
  on('export-csv', 'click', csvExport);
  on('close', 'click', () => attempt(closeViewer));
  bindSearch((row) => attempt(() => openFound(row.group, row.fileName)));
  document.addEventListener('keydown', onKey);
}

function makeViews(session) {
  const { background, ink } = state;
  state.view = new WaveformView($('charts'), {
    background, ink,
    grid: Number(session.gridLineVisible) !== 0,
    digitalColour: (k) => chartColour(session.chartColors, k),
    stripHeight: kStripHeights[$('strip-height').value],
    axisWidth: kAxisWidths[$('axis-width').value],
    onCursor: () => updateReadout(),
    onRange: updateRangeInfo,
    onJoin: joinStrips,
    onSplit: splitStrip,
  });
  state.analysis = new AnalysisPanel({ ink, onJump: cursorTo });
  makeLocationPanel(ink);
}

async function start() {
  bindControls();
  const session = await api.getSession();
  state.session = session;
  state.scale = $('value-scale').value;
  applyDisplaySettings(session);
  makeViews(session);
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
  testHook.ready = true;
}

attempt(start);
