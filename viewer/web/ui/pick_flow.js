// Picking: a recorder group, one of its recordings, then channels from its lists.
import * as api from './api.js';
import { phaseText, powerFrequencyOf } from '../analysis/channel_meta.js';
import { findPhaseSets } from '../analysis/phase_sets.js';
import { detailsNote, formatRange, recordingInfo } from '../analysis/recording_text.js';
import { element, nameElement } from './dom.js';
import { visibleText } from '../analysis/shown_text.js';
import { dropCompare } from './compare_flow.js';
import { fetchChannels } from './recording_fetch.js';
import { renderSets } from './sets_flow.js';
import { offerSides } from './scale_flow.js';
import { attempt, clearMessage, showMessage, whileWaiting } from './messages.js';
import { fresh, picks, state } from './state.js';
import { RecordingList } from './recording_list.js';
import { followGroup } from './recording_feed.js';

const $ = (id) => document.getElementById(id);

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

export function renderGroups(groups) {
  pickList($('groups'), groups, (button, g) => {
    button.append(element('span', 'group-number', String(g.number)), element('span', 'group-code', g.code),
                  element('span', 'group-desc', g.desc));
    button.dataset.code = g.code;
  }, (g) => attempt(() => pickGroup(g.code)));
}

let recordings = null;  // the recordings list of the chosen group (recording_list.js), made at the first pick
let groupPicks = 0;     // counts group picks: the list follows the latest group only

function recordingList() {
  const parts = { viewport: $('files'), filter: $('file-filter'), from: $('file-from'), to: $('file-to'),
                  sort: $('file-sort'), count: $('file-count'), newCount: $('file-new-count'), newest: $('file-newest'),
                  dates: $('file-dates'), range: $('file-range') };
  recordings ??= new RecordingList(parts, (name) => attempt(() => pickFile(name)));
  return recordings;
}

// The group's recordings. A group without any yet is listed empty and followed like the others,
// so that its first recording shows when it comes.
async function groupFiles(ticket, code) {
  try {
    return (await fresh(ticket, whileWaiting(`the recordings of ${code}`, api.getFiles(code)))).files;
  } catch (e) {
    if (e.kind === 'no-recordings') return [];
    throw e;
  }
}

export async function pickGroup(code, knownFiles) {
  clearMessage();
  const ticket = picks.next();
  state.group = code;
  state.file = null;
  $('group-title').textContent = `of ${code}`;
  $('channels-section').hidden = true;
  const list = recordingList();
  list.clear();
  const files = knownFiles ?? await groupFiles(ticket, code);
  list.show(files);
  const groupPick = ++groupPicks;
  followGroup(code, list, () => groupPick === groupPicks && !state.closed);
}

// A recording the search found: its group picked in the group list (its list asked for anew when
// another group is shown), then the recording in that list, and from there as a click on it.
export async function openFound(group, name) {
  const groups = [...$('groups').querySelectorAll('button')];
  const button = groups.find((b) => b.dataset.code === group);
  for (const b of groups) b.removeAttribute('aria-current');
  button?.setAttribute('aria-current', 'true');
  button?.scrollIntoView({ block: 'nearest' });
  if (state.group !== group || recordingList().catalogue.size === 0) await pickGroup(group);
  if (!recordingList().pickName(name)) {
    showMessage(`The recording ${name} is no longer in the list of group ${group}.`, 'no-recordings');
  }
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
  label.append(box, nameElement('span', 'channel-name', name));
  if (detail) {
    const span = element('span', 'channel-detail muted', detail);
    span.title = detail; // the list is narrow: the whole text on hover
    label.append(span);
  }
  li.append(label);
  list.append(li);
}

async function pickFile(name) {
  clearMessage();
  const ticket = picks.next();
  $('channels-section').hidden = true;
  const { reply, meta } = await fetchChannels(ticket, state.group, name);
  state.file = name;
  state.channels = reply;
  state.meta = meta;
  renderChannels(reply);
  offerSides(meta);
  setFrequency(powerFrequencyOf(reply.details?.lineFrequency), reply.details?.lineFrequency);
  state.sets = findPhaseSets(state.meta.analog);
  state.overlay = null;
  if (state.compare) dropCompare();
  renderSets();
  $('channel-filter').value = '';
  filterChannels();
  $('channels-section').hidden = false;
}

function renderChannels(reply) {
  $('analog-list').replaceChildren();
  $('digital-list').replaceChildren();
  state.meta.analog.forEach((ai, i) => {
    const parts = [formatRange(ai.min, ai.max) + (ai.unit ? ` ${ai.unit}` : ''), phaseText(ai)].filter(Boolean);
    channelItem($('analog-list'), ai.name, parts.join(' · '), 'analog', i);
  });
  state.meta.digital.forEach((di, i) => channelItem($('digital-list'), di.name, phaseText(di), 'digital', i));
  $('recording-info').textContent = visibleText(recordingInfo(reply));
  const note = detailsNote(reply);
  $('details-note').textContent = visibleText(note);
  $('details-note').hidden = !note;
}

// The power frequency the readout uses; the recording's own sets it, the operator may change it.
function setFrequency(hz, fromRecording) {
  state.frequency = hz;
  $('frequency').value = String(hz);
  $('frequency').title = Number.isFinite(fromRecording)
    ? `The recording gives ${fromRecording} Hz` : 'The recording gives no line frequency';
}

export function filterChannels() {
  const needle = $('channel-filter').value.trim().toLowerCase();
  for (const li of document.querySelectorAll('.channel-list li')) {
    li.hidden = needle !== '' && !li.dataset.name.toLowerCase().includes(needle);
  }
}

export function pickShown(checked) {
  for (const li of document.querySelectorAll('.channel-list li')) {
    if (!li.hidden) li.querySelector('input').checked = checked;
  }
}

// The picked channels of a kind: their place in the channel reply, in its order.
export function checkedIndices(kind) {
  return [...document.querySelectorAll(`.channel-list input[data-kind="${kind}"]`)]
    .filter((box) => box.checked).map((box) => Number(box.dataset.index));
}
