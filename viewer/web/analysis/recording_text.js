// The texts the page writes about a recording: its details beside the channels, the note that
// they are missing, its title, the heading of an export and an export's file name.

// "min … max" of a channel, to six digits; '?' for a value the reply lacks.
export function formatRange(min, max) {
  const f = (v) => (Number.isFinite(v) ? String(+Number(v).toPrecision(6)) : '?');
  return `${f(min)} … ${f(max)}`;
}

// The recording's details as the page shows them beside the channels: station, device, rates.
export function recordingInfo(reply) {
  const d = reply.details;
  const analog = (reply.ai ?? []).length, digital = (reply.di ?? []).length;
  const counts = `${reply.sampleCount ?? '?'} samples · ${analog} analogue, ${digital} digital`;
  if (!d) return `Start ${reply.startTime ?? '?'} · ${counts}`;
  const rates = Array.isArray(d.rates) && d.rates.some((r) => r.rate > 0)
    ? d.rates.map((r) => `${+Number(r.rate).toPrecision(8)} Hz to sample ${r.lastSample}`).join(', ')
    : 'time stamps';
  const line = Number.isFinite(d.lineFrequency) ? ` · line ${d.lineFrequency} Hz` : '';
  const start = d.start ?? reply.startTime ?? '?';
  return `${d.station ?? ''} · ${d.device ?? ''} · Start ${start} · ${counts} · ${rates}${line}`;
}

// The note that the recording's details are missing, with the library's reason; '' with details.
export function detailsNote(reply) {
  if (reply.details) return '';
  const message = reply.detailsMessage || 'no recording details from the server: times from the reply\'s interval';
  const why = reply.detailsReason || reply.detailsCause;
  return why ? `${message} (${why})` : message;
}

// "GROUP / file — station · device" of a drawn recording.
export function recordingTitle({ group, file, details }) {
  const where = details ? [details.station, details.device].filter(Boolean).join(' · ') : '';
  return `${group} / ${file}${where ? ' — ' + where : ''}`;
}

// The lines that head an export: what is drawn, where it was recorded, when it starts.
// startTime: the channel reply's start, for a timeline that has none of its own.
export function exportHeading({ group, file, details, timeline }, startTime) {
  const lines = [`${file} (${group})`];
  if (details) lines.push(`Station ${details.station ?? ''} · device ${details.device ?? ''}`);
  const start = timeline.startText || startTime || '';
  lines.push(`Start ${start}${timeline.triggerText ? ' · trigger ' + timeline.triggerText : ''}`);
  return lines;
}

// An export's file name: the recording's name without its extension, then the export's.
export function exportName(file, extension) {
  return `${(file ?? 'waveform').replace(/\.[^.]*$/, '')}.${extension}`;
}
