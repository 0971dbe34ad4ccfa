// Two recordings on one time axis: how far the second recording's own axis times move to lie on
// the first's, aligned on their triggers, their first samples or two cursors (cursor 1 on an
// instant of the first, cursor 2 on the same instant seen in the second).
import { nearestIndex } from './timebase.js';
import { triggerOnAxis } from './timeline.js';

// {shift (ms), note}: first and second are time lines (timeline.js); cursorsMs the two cursors'
// times on the common axis (null where not placed); previous the shift now in use.
export function alignmentShift(mode, first, second, cursorsMs = [null, null], previous = 0) {
  const starts = first.axis[0] - second.axis[0];
  if (mode === 'trigger') {
    const a = triggerOnAxis(first), b = triggerOnAxis(second);
    if (a !== null && b !== null) return { shift: a - b, note: '' };
    return { shift: starts, note: 'a recording gives no trigger time: aligned on the first samples' };
  }
  if (mode === 'cursors') {
    if (cursorsMs[0] === null || cursorsMs[1] === null) {
      const note = 'place cursor 1 on an instant of the first recording and cursor 2 on the same instant in the second';
      return { shift: previous, note };
    }
    return { shift: previous + cursorsMs[0] - cursorsMs[1], note: '' };
  }
  return { shift: starts, note: '' };
}

// The second recording's sample under a time of the common axis, or null outside it.
export function sampleUnder(axisOnCommon, ms) {
  const n = axisOnCommon.length;
  if (!n) return null;
  const step = n > 1 ? axisOnCommon[n - 1] - axisOnCommon[n - 2] : 0;
  if (ms < axisOnCommon[0] - step || ms > axisOnCommon[n - 1] + step) return null;
  return nearestIndex(axisOnCommon, ms);
}
