// The fault location after each Draw and each change of sets or side, and its link that opens
// the other end's recording in the comparison.
import * as api from './api.js';
import { analysisContext } from './cursor_flow.js';
import { compare, pickCompareGroup } from './compare_flow.js';
import { LocationPanel } from './location_panel.js';
import { attempt, showMessage } from './messages.js';
import { state } from './state.js';

const $ = (id) => document.getElementById(id);

export function makeLocationPanel(ink) {
  state.location = new LocationPanel({ ink, api, onCompare: (group, file) => attempt(() => compareWith(group, file)) });
}

// Locates the summary's faults of what is drawn; resolves when the page shows them.
export async function locateFaults() {
  if (!state.data || !state.location) return;
  try {
    await state.location.show(state.data, state.analysis.summary, state.sets, analysisContext());
  } catch (e) {
    showMessage(`Fault location: ${e.message}`);
  }
}

// Opens the other end's recording in the comparison, as the compare controls would.
async function compareWith(group, file) {
  $('compare-group').value = group;
  await pickCompareGroup(group);
  $('compare-file').value = file;
  await compare();
}
