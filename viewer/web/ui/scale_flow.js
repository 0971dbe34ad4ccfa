// Primary or secondary values: each analogue channel keeps the values as recorded and shows
// them on the side the operator chose (primary by default), where its ratings allow.
import { bothSides, notOnSide, scaledValues, shownScale } from '../analysis/channel_scale.js';
import { analysisContext, updateReadout } from './cursor_flow.js';
import { foldedNote } from './folded_note.js';
import { locateFaults } from './location_flow.js';
import { currentGroups } from './sets_flow.js';
import { state } from './state.js';

const $ = (id) => document.getElementById(id);

// The channel (with its values as recorded) on state.scale's side, as a new object.
export function onChosenSide(channel) {
  const recorded = channel.recorded ?? channel.values;
  const { factor, side } = shownScale(channel.detail, state.scale);
  return { ...channel, recorded, values: scaledValues(recorded, factor), side };
}

// The switch for a picked recording: offered where some channel gives both sides.
export function offerSides(meta) {
  const both = bothSides(meta.analog.map((c) => c.detail));
  $('value-scale').disabled = !both;
  $('value-scale').title = both ? 'The side of the instrument transformers the values are shown on'
    : 'The recording gives no ratings to turn its values into the other side';
}

// The note beside the switch: the side shown, and the drawn channels that could not follow it.
export function showSideNote() {
  const note = $('scale-note');
  if (!state.data) return note.replaceChildren();
  const left = notOnSide(state.data.analog, state.scale);
  note.dataset.side = state.scale;
  note.replaceChildren(left.length ? foldedNote('span', 'as recorded', 'channels as recorded', left) : '');
}

// The operator's choice of side: the drawn and compared channels follow it, cursors and span stay.
export function chooseSide(side) {
  state.scale = side;
  const data = state.data;
  if (!data) return;
  data.analog = data.analog.map(onChosenSide);
  data.extra = data.extra.map(onChosenSide);
  data.series = new Map([...data.analog, ...data.extra].map((c) => [c.name, c.values]));
  data.scale = side;
  if (state.compare) state.compare.analog = state.compare.analog.map(onChosenSide);
  state.view.replaceData(data, currentGroups());
  state.analysis.show(data, state.sets, analysisContext());
  locateFaults();
  updateReadout();
  showSideNote();
}
