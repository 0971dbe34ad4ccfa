// What the page knows, in one object that the flows (pick, draw, compare, export) read and write;
// and the ticket that makes an answer to an earlier pick stale.
import { PickSequence } from '../analysis/pick_sequence.js';

export const state = {
  session: null,
  group: null, // code of the chosen group
  file: null,
  channels: null, // the channel reply of the chosen recording
  meta: null, // its channels' units, phases and scaling (channel_meta.js)
  data: null, // what the waveform shows
  frequency: 50,
  reference: '',
  zero: null, // the operator's time zero, 'first' or 'trigger'; null: the recording's default
  scale: 'primary', // the side of the instrument transformers the values are shown on
  running: null, // the flow that queries now: 'draw', 'compare' or null
  closed: false,
  sets: [], // the three-phase sets of the chosen recording (found, then the operator's)
  overlay: null, // channel names strip by strip where the operator overlays; null: one each
  compare: null, // the second recording drawn below the first: {group, file, timeline, analog, shift, ...}
  view: null, // the WaveformView
  analysis: null, // the AnalysisPanel
  location: null, // the LocationPanel
  background: [7, 54, 80],
  ink: [255, 255, 255],
};

// Each group or recording pick makes the answers asked for before it stale.
export const picks = new PickSequence();

// Thrown in place of an answer that no longer belongs to what the operator looks at.
export class StaleAnswer extends Error {}

// The answer of a query asked for under ticket, or StaleAnswer when the operator picked on.
export async function fresh(ticket, query) {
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
