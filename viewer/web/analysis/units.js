// The unit shown beside a channel name: the session's unit table, else a bracketed unit at the
// end of the name ("IA (kA)", "P[MW]"), else none.

function bracketedUnit(name) {
  if (name.length < 3) return '';
  const close = name[name.length - 1];
  const open = close === ')' ? '(' : close === ']' ? '[' : '';
  if (!open) return '';
  const at = name.lastIndexOf(open);
  if (at <= 0 || at + 2 >= name.length) return '';
  return name.slice(at + 1, -1);
}

export function channelUnit(name, table) {
  if (table && typeof table === 'object' && Object.prototype.hasOwnProperty.call(table, name)) {
    return String(table[name]);
  }
  return bracketedUnit(name);
}

// The name with its unit, unless the name already ends in it.
export function channelLabel(name, unit) {
  if (!unit || name.endsWith(`(${unit})`) || name.endsWith(`[${unit}]`)) return name;
  return `${name} (${unit})`;
}
