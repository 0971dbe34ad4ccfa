// Whether a list of names in a note is folded: beyond a few names, or a line's worth of text,
// the note shows their count and opens to the names on demand.
export const kFoldBeyond = { names: 6, characters: 100 };

export function foldList(names) {
  const text = names.join(', ');
  const folded = names.length > kFoldBeyond.names || text.length > kFoldBeyond.characters;
  return { folded, count: names.length, text };
}
