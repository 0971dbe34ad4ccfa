// The one hook through which the browser tests and bench_live follow the page: the object
// window.viewerTestHook, which only the page writes and they read (page.waitForFunction):
//   ready         true once the session is shown and the first group's recordings are listed;
//   draws         the number of Draws that ended with the waveform and its analysis shown;
//   staleAnswers  the number of answers dropped because the operator had picked on;
//   lastDraw      {fetchMs, drawMs, analysisMs} of the last Draw: from the click to the replies
//                 read, to everything shown, and the fault analysis' own part;
//   locationMs    the fault location's distance computation of the last fault located (null: none).
export const testHook = { ready: false, draws: 0, staleAnswers: 0, lastDraw: null, locationMs: null };

window.viewerTestHook = testHook;
