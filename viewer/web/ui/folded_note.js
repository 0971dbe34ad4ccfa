// A note that names many things stays one line: its count and what they are, the names behind
// "show" (a disclosure the operator opens).
import { element } from './dom.js';
import { visibleText } from '../analysis/shown_text.js';
import { foldList } from '../analysis/fold_list.js';

// lead: the words before the names; what: what the names are ("channels not fetched").
export function foldedNote(tag, lead, what, names) {
  const fold = foldList(names);
  const node = element(tag, 'folded-note');
  if (!fold.folded) {
    node.textContent = visibleText(`${lead}: ${names.join(', ')}`);
    return node;
  }
  const details = element('details', 'folded');
  details.append(element('summary', '', `${fold.count} ${what}: show`), element('span', 'folded-names', fold.text));
  node.append(details);
  return node;
}
