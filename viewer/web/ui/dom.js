// Page elements made in one place: texts, names from recordings among them, go in as text only,
// their control characters shown (visibleText).
import { visibleText } from '../analysis/shown_text.js';

export function element(tag, className = '', text = '') {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text) node.textContent = visibleText(text);
  return node;
}

// A name that the layout may cut short: shown in an element of its own, whole on hover.
export function nameElement(tag, className, name) {
  const node = element(tag, className, name);
  node.title = visibleText(name);
  return node;
}

// A select's options, one per name (the name its value and text); keep stays chosen if listed.
export function fillOptions(select, names, keep) {
  select.replaceChildren();
  for (const name of names) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = visibleText(name);
    select.append(option);
  }
  if (names.includes(keep)) select.value = keep;
}
