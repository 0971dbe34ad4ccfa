// The two cursors: a sample index each (null until placed) and which one is active, i.e. the one
// a click, the arrow keys and the change jumps move.
export class CursorState {
  constructor() {
    this.clear();
  }

  clear() {
    this.indices = [null, null];
    this.active = 0;
  }

  other() {
    return 1 - this.active;
  }

  // Places cursor k at index, clamped to the samples; the active cursor stays as it is.
  place(k, index, nSamples) {
    if (!(k === 0 || k === 1) || !Number.isInteger(index) || nSamples < 1) return false;
    this.indices[k] = Math.min(nSamples - 1, Math.max(0, index));
    return true;
  }

  // A click: the active cursor; with Shift the other one, which does not become active.
  placeByClick(index, shift, nSamples) {
    const k = shift ? this.other() : this.active;
    return this.place(k, index, nSamples) ? k : -1;
  }

  activate(k) {
    if (k === 0 || k === 1) this.active = k;
  }
}
