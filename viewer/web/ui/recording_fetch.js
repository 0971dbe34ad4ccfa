// The steps Draw and Compare share: a recording's channel list, then the rows of the channels
// asked for, paired with them, on the samples' times.
import * as api from './api.js';
import { channelsOf } from '../analysis/channel_meta.js';
import { pairRows } from '../analysis/channel_pick.js';
import { detailsNote } from '../analysis/recording_text.js';
import { makeTimeline } from '../analysis/timeline.js';
import { fresh, state } from './state.js';
import { showMessage, whileWaiting } from './messages.js';

// The channel reply of a recording and its channels' meta: {reply, meta}.
export async function fetchChannels(ticket, group, file) {
  const reply = await fresh(ticket, whileWaiting(`the channels of ${file}`, api.getChannels(group, file)));
  return { reply, meta: channelsOf(reply, state.session.units) };
}

// The rows of the analogue and digital channels asked for (one query per kind, none for a kind
// with no channel), each channel a new object with its values; the timeline of the samples,
// where a sample without a readable time stamp is left out (NaN). reply: the channel reply.
// {analog, digital, nSamples, timeline (null without samples), fetched (the time the rows came)}.
export async function fetchRows(ticket, { group, file, reply, analog, digital, zero }) {
  const names = (list) => list.map((c) => c.name);
  const query = async () => ({
    analog: analog.length ? await api.getWaveform(group, file, names(analog), 0) : null,
    digital: digital.length ? await api.getWaveform(group, file, names(digital), 1) : null,
  });
  const replies = await fresh(ticket, whileWaiting(`the waveform of ${file}`, query()));
  const fetched = performance.now();
  const rows = {
    analog: replies.analog ? paired(analog, replies.analog, 'analogue') : [],
    digital: replies.digital ? paired(digital, replies.digital, 'digital') : [],
  };
  const all = [...rows.analog, ...rows.digital];
  const nSamples = Math.max(0, ...all.map((c) => c.values.length));
  if (nSamples === 0) return { ...rows, nSamples, timeline: null, fetched };
  const interval = (replies.analog ?? replies.digital).interval;
  const timeline = makeTimeline(reply.details ?? null, nSamples, interval, detailsNote(reply), zero);
  for (const channel of all) for (const i of timeline.unstamped) channel.values[i] = NaN;
  return { ...rows, nSamples, timeline, fetched };
}

function paired(channels, reply, kind) {
  const { paired: out, note } = pairRows(channels, reply.rows, kind);
  if (note) showMessage(note);
  return out;
}
