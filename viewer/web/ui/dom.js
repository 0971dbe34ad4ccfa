// Page elements made in one place: texts, names from recordings among them, go in as text only.
export function element(tag, className = '', text = '') {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text) node.textContent = text;
  return node;
}

// A select's options, one per name (the name its value and text); keep stays chosen if listed.
export function fillOptions(select, names, keep) {
  select.replaceChildren();
  for (const name of names) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = name;
    select.append(option);
  }
  if (names.includes(keep)) select.value = keep;
}
