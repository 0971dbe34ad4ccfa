// Which drawn analogue channels share a strip: lists of their indices, strip by strip, in the
// order of each strip's first channel.

// From the operator's overlay (lists of channel names): the channels it does not name, or names
// twice, get a strip each.
export function stripGroups(names, overlay) {
  const groups = [];
  const placed = new Set();
  for (const group of overlay ?? []) {
    const indices = [...new Set(group.map((n) => names.indexOf(n)))].filter((i) => i >= 0 && !placed.has(i));
    if (!indices.length) continue;
    indices.forEach((i) => placed.add(i));
    groups.push(indices);
  }
  names.forEach((_, i) => {
    if (!placed.has(i)) groups.push([i]);
  });
  return groups.sort((a, b) => a[0] - b[0]);
}

// The overlay of the three-phase sets: each set's channels in one strip.
export function setsOverlay(sets) {
  return sets.map((set) => [set.a, set.b, set.c, set.n].filter(Boolean));
}

// Strip from drawn into strip to; the others as they were.
export function joinGroups(groups, from, to) {
  const out = groups.map((g) => [...g]);
  out[to].push(...out[from]);
  out.splice(from, 1);
  return out;
}

// Strip g split into one strip per channel.
export function splitGroup(groups, g) {
  const out = groups.map((x) => [...x]);
  out.splice(g, 1, ...out[g].map((i) => [i]));
  return out;
}

// The overlay (channel names) that groups of indices into names make.
export function overlayOf(groups, names) {
  return groups.map((g) => g.map((i) => names[i]));
}
