// Which channels a Draw or a Compare asks for, and how the reply's rows pair with them.

// The picked channels, then those of all named in extra (a set of names) not among them, in
// all's order; nothing more where nothing is picked, so that no query is added to a Draw.
export function withExtra(picked, all, extra) {
  if (!picked.length) return picked;
  const chosen = new Set(picked.map((c) => c.name));
  return [...picked, ...all.filter((c) => extra.has(c.name) && !chosen.has(c.name))];
}

// The names of the channels of the three-phase sets.
export function setChannelNames(sets) {
  return new Set(sets.flatMap((s) => [s.a, s.b, s.c, s.n].filter(Boolean)));
}

// The channels with their rows, in order, as new objects: {paired, note}; note tells a reply
// with another number of rows than channels asked for ('' when they agree). kind: 'analogue'...
export function pairRows(channels, rows, kind) {
  const note = rows.length === channels.length ? ''
    : `The ${kind} reply has ${rows.length} rows for ${channels.length} channels; they are paired in order and may ` +
      'not match.';
  return { paired: channels.slice(0, rows.length).map((meta, i) => ({ ...meta, values: rows[i] })), note };
}

// The channels of a second recording to compare: those of the drawn names it has too, else all
// of its analogue channels.
export function compareChannels(drawnNames, analog) {
  const drawn = new Set(drawnNames);
  const same = analog.filter((c) => drawn.has(c.name));
  return same.length ? same : analog;
}
