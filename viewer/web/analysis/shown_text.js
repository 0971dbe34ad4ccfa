// Names from recordings as the page shows and exports them. A name may hold control characters
// (U+0000 to U+001F), which no XML file may hold and which break CSV rows, and bidirectional
// controls, which reorder the text around them ("IA\u202Egnp.exe" reads "IAexe.png").

// The control characters, the tab excepted, and the bidirectional embeddings, overrides and isolates.
const kControl = /[\u0000-\u0008\u000A-\u001F]/g;
const kBidiControl = /[\u202A-\u202E\u2066-\u2069]/g;
const kBidiNames = {
  0x202A: 'LRE', 0x202B: 'RLE', 0x202C: 'PDF', 0x202D: 'LRO', 0x202E: 'RLO',
  0x2066: 'LRI', 0x2067: 'RLI', 0x2068: 'FSI', 0x2069: 'PDI',
};
// What no XML file may hold besides the controls: a lone surrogate, U+FFFE and U+FFFF.
const kNotXml = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]|[\uFFFE\uFFFF]/g;

// Each control character as its picture (U+0001 as U+2401 "␁"): seen, and harmless in any file.
export function withoutControls(text) {
  return String(text).replace(kControl, (ch) => String.fromCharCode(0x2400 + ch.charCodeAt(0)));
}

// As shown in the page: the controls as pictures, each bidirectional control by its name in
// brackets ("IA⟦RLO⟧gnp.exe"), so that none reorders the text and each is seen.
export function visibleText(text) {
  return withoutControls(text).replace(kBidiControl, (ch) => `⟦${kBidiNames[ch.charCodeAt(0)]}⟧`);
}

// As XML character data or an attribute value: shown as in the page, markup escaped, and what
// XML cannot hold replaced, so that a strict parser opens the file.
export function xmlText(text) {
  return visibleText(text).replace(kNotXml, '\uFFFD').replace(/[&<>"']/g, (ch) => `&#${ch.charCodeAt(0)};`);
}
