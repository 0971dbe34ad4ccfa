// The three-phase sets: listed with a button that drops each, added by the form, and drawn
// overlaid in one strip per set on the operator's choice; strips joined and split.
import { checkSet } from '../analysis/phase_sets.js';
import { setChannelNames } from '../analysis/channel_pick.js';
import { joinGroups, overlayOf, setsOverlay, splitGroup, stripGroups } from '../analysis/strip_groups.js';
import { element, fillOptions } from './dom.js';
import { analysisContext } from './cursor_flow.js';
import { locateFaults } from './location_flow.js';
import { clearMessage, showMessage } from './messages.js';
import { foldedNote } from './folded_note.js';
import { state } from './state.js';

const $ = (id) => document.getElementById(id);
const kSetFields = ['set-a', 'set-b', 'set-c', 'set-n'];

// The drawn analogue channels' indices strip by strip, from the operator's overlay.
export function currentGroups() {
  return stripGroups(state.data.analog.map((c) => c.name), state.overlay);
}

function regroup(groups) {
  state.overlay = overlayOf(groups, state.data.analog.map((c) => c.name));
  state.view.regroup(currentGroups());
}

// The voltages of each set in one strip, its currents in another; pressed again, one strip each.
export function toggleSetStrips() {
  if (!state.data) return;
  state.overlay = state.overlay ? null : setsOverlay(state.sets);
  state.view.regroup(currentGroups());
  $('overlay-sets').setAttribute('aria-pressed', String(state.overlay !== null));
}

export const joinStrips = (from, to) => regroup(joinGroups(state.view.groups, from, to));
export const splitStrip = (g) => regroup(splitGroup(state.view.groups, g));

export function renderSets() {
  const list = $('set-list');
  list.replaceChildren(...state.sets.map((set, i) => {
    const channels = [set.a, set.b, set.c].join(', ') + (set.n ? `, N ${set.n}` : '');
    const li = element('li', '', `${set.label}: ${channels} (${set.quantity}, from ${set.from}) `);
    li.dataset.set = set.label;
    const drop = element('button', 'set-drop', 'Drop');
    drop.type = 'button';
    drop.addEventListener('click', () => {
      state.sets.splice(i, 1);
      setsChanged();
    });
    li.append(drop);
    return li;
  }));
  if (!state.sets.length) list.append(element('li', 'muted', 'none found: pick the three channels of a set below'));
  const names = ['', ...state.meta.analog.map((c) => c.name)];
  for (const id of kSetFields) fillOptions($(id), names, $(id).value);
}

export function addSet() {
  const picked = kSetFields.map((id) => $(id).value);
  const { set, reason } = checkSet(state.meta.analog, picked, $('set-quantity').value);
  if (!set) {
    showMessage(`No set: ${reason}.`);
    return;
  }
  clearMessage();
  const taken = [set.a, set.b, set.c];
  state.sets = [...state.sets.filter((s) => ![s.a, s.b, s.c].some((n) => taken.includes(n))), set];
  setsChanged();
}

function setsChanged() {
  renderSets();
  if (!state.data) return;
  const missing = [...setChannelNames(state.sets)].filter((n) => !state.data.series.has(n));
  if (missing.length) {
    showMessage('Draw again for the sets.', '', [foldedNote('span', ' To fetch', 'channels to fetch', missing)]);
  }
  state.analysis.show(state.data, state.sets, analysisContext());
  locateFaults();
}
