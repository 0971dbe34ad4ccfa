// The page's keys, as the line below the page lists them.
import { jumpToChange, moveCursor, setActiveCursor } from './cursor_flow.js';
import { toggleSetStrips } from './sets_flow.js';
import { state } from './state.js';

export function onKey(e) {
  const target = e.target;
  if (target instanceof HTMLInputElement && target.type !== 'checkbox' && target.type !== 'radio') return;
  if (target instanceof HTMLSelectElement || e.altKey || e.ctrlKey || e.metaKey || !state.data) return;
  const { view, analysis } = state;
  const actions = {
    ArrowLeft: () => moveCursor(e.shiftKey ? -10 : -1),
    ArrowRight: () => moveCursor(e.shiftKey ? 10 : 1),
    c: () => setActiveCursor(1 - view.activeCursor),
    n: () => jumpToChange(1),
    p: () => jumpToChange(-1),
    '+': () => view.zoom(0.5),
    '=': () => view.zoom(0.5),
    '-': () => view.zoom(2),
    '[': () => view.pan(-0.25),
    ']': () => view.pan(0.25),
    0: () => view.reset(),
    Home: () => view.reset(),
    s: () => analysis.summarize(),
    o: () => toggleSetStrips(),
  };
  const action = actions[e.key];
  if (action) {
    e.preventDefault();
    action();
  }
}
