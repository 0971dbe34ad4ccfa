// Chart colours from the operator's "r,g,b" settings, and an ink that reads on the background.

// Distinct colours that read on dark and light backgrounds alike, for when no setting gives one.
const kPalette = ['255,200,40', '80,220,100', '255,90,90', '80,200,255',
                  '230,130,255', '255,150,60', '180,230,60', '240,240,240'];

const kDefaultBackground = [7, 54, 80];

// [r, g, b] from "r,g,b" (blanks allowed, each 0..255), or null when the text is not one.
export function parseRgb(text) {
  const m = /^\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*$/.exec(String(text ?? ''));
  if (!m) return null;
  const rgb = m.slice(1, 4).map(Number);
  return rgb.every((c) => c <= 255) ? rgb : null;
}

export function cssColour(rgb, alpha = 1) {
  return alpha === 1 ? `rgb(${rgb.join(',')})` : `rgba(${rgb.join(',')},${alpha})`;
}

export function backgroundColour(text) {
  return parseRgb(text) ?? kDefaultBackground;
}

// The colour of the n-th chart: the settings in order, cycling; the palette where they say nothing usable.
export function chartColour(settings, n) {
  const list = Array.isArray(settings) ? settings : [];
  const rgb = list.length ? parseRgb(list[n % list.length]) : null;
  return rgb ?? parseRgb(kPalette[n % kPalette.length]);
}

// White on dark backgrounds, black on light ones (relative luminance with the usual weights).
export function inkFor(rgb) {
  const luma = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
  return luma < 128 ? [255, 255, 255] : [0, 0, 0];
}
