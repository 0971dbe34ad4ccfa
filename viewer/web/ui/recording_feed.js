// Keeps the recordings list of the chosen group current while it stays chosen: the index's start
// times once, then the recordings that arrive, change or go, by the library's long poll. A server
// without an index leaves the list as the file list gave it; one that fails is asked again later.
import * as api from './api.js';
import { testHook } from './test_hook.js';

const kRetrySeconds = [2, 5, 10, 30, 60];  // after one, two, ... failures in a row

function pause(seconds) {
  return new Promise((resolve) => setTimeout(resolve, seconds * 1000));
}

// Failures after which asking again cannot help: no index, the group refused, the dialog gone.
function isFinal(error) {
  return ['unsupported', 'http', 'unreachable', 'group-unknown'].includes(error.kind);
}

// The list afresh after the index was rebuilt, with the picked recording still marked; the times
// follow with the next since.
async function reload(group, list) {
  const picked = list.current >= 0 ? list.catalogue.names[list.current] : null;
  const { files } = await api.getFiles(group);
  list.show(files);
  if (picked !== null) list.markCurrent(picked);
}

// The index's list and times, asked for once the since is known: whatever arrived between the
// list and that since is in it, and what comes later the waits give.
async function catchUp(group, list, isCurrent) {
  try {
    const { files, times } = await api.getTimes(group);
    if (isCurrent()) list.catchUp(files, times);
  } catch (e) {
    // No index: the times come from the names.
  }
}

// Runs until isCurrent() turns false (another group was picked) or the server cannot tell. The
// first wait gives the index's since at once; the list is then made whole up to it.
export async function followGroup(group, list, isCurrent) {
  testHook.feed = { group, since: null, waits: 0 };
  let since = null;
  let failures = 0;
  while (isCurrent()) {
    let answer;
    try {
      answer = await api.waitRecordings(group, since);
      failures = 0;
    } catch (e) {
      if (isFinal(e)) return;
      await pause(kRetrySeconds[Math.min(failures++, kRetrySeconds.length - 1)]);
      continue;
    }
    if (!isCurrent()) return;
    if (answer.reset && since !== null) {
      await reload(group, list).catch(() => {});
      since = null;
      continue;
    }
    list.update(answer.recordings, answer.removed);
    if (since === null) await catchUp(group, list, isCurrent);
    if (!isCurrent()) return;
    since = answer.since;
    testHook.feed = { group, since, waits: testHook.feed.waits + 1 };
    if (answer.retryAfter > 0 && !answer.more) await pause(answer.retryAfter);
  }
}
