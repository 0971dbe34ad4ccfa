// The one hook through which the browser tests and bench_live follow the page: the object
// window.viewerTestHook, which only the page writes and they read (page.waitForFunction):
//   ready         true once the session is shown and the first group's recordings are listed;
//   draws         the number of Draws that ended with the waveform and its analysis shown;
//   staleAnswers  the number of answers dropped because the operator had picked on;
//   lastDraw      {fetchMs, drawMs, analysisMs} of the last Draw: from the click to the replies
//                 read, to everything shown, and the fault analysis' own part;
//   locationMs    the fault location's distance computation of the last fault located (null: none);
//   feed          the recordings list's follow of its group: {group, since, waits}, the group, the
//                 index's since the page will ask after and the number of waits answered for it;
//   newRows       the names of the list marked new, as last shown;
//   listShown     {at, count} when a group's rows were painted, on the page's clock, and how many;
//   listClick     {at, ms} when the last pick on the list was painted, and the time from its click.
export const testHook = { ready: false, draws: 0, staleAnswers: 0, lastDraw: null, locationMs: null };
Object.assign(testHook, { feed: { group: null, since: null, waits: 0 }, newRows: [], listShown: null,
                          listClick: null });

window.viewerTestHook = testHook;
