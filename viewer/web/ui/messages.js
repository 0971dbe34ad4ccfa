// What the page tells the operator: the message box over the page, the note of the queries it
// waits for, and the step runner that puts every failure into the message box.
import * as api from './api.js';
import { element } from './dom.js';
import { causeTitle } from '../analysis/causes.js';
import { state, StaleAnswer } from './state.js';
import { testHook } from './test_hook.js';

const $ = (id) => document.getElementById(id);

// The message box lies over the page, so that showing it moves nothing; kind names the cause.
// parts: more nodes after the text (a folded list).
export function showMessage(text, kind = '', parts = []) {
  const box = $('message');
  const title = causeTitle(kind);
  box.replaceChildren(...(title ? [element('strong', 'cause', `${title}: `)] : []), element('span', 'text', text),
                      ...parts, dismissButton());
  box.dataset.cause = kind;
  box.hidden = false;
}

function dismissButton() {
  const button = element('button', 'dismiss', '×');
  button.type = 'button';
  button.title = 'Dismiss the message';
  button.addEventListener('click', clearMessage);
  return button;
}

export function clearMessage() {
  $('message').hidden = true;
  $('message').replaceChildren();
  delete $('message').dataset.cause;
}

// Runs a step of the operator's; a failure ends up in the message box, never silently. An
// answer that came too late for what the operator now looks at is dropped without a word.
export async function attempt(step) {
  if (state.closed) return;
  try {
    await step();
  } catch (e) {
    if (e instanceof StaleAnswer) {
      testHook.staleAnswers++;
      return;
    }
    if (e instanceof api.ApiError) showMessage(e.message, e.kind);
    else showMessage(`Unexpected failure: ${e.message}`);
  }
}

// While queries run the page says which and for how long, in whole seconds.
const waiting = new Map(); // one key per query -> {label, since}
let waitTicker = null;

function showWaiting() {
  const note = $('busy');
  if (!waiting.size) {
    note.hidden = true;
    document.body.classList.remove('busy');
    clearInterval(waitTicker);
    waitTicker = null;
    return;
  }
  const { label, since } = [...waiting.values()].pop();
  const seconds = Math.floor((performance.now() - since) / 1000);
  note.textContent = `Waiting for ${label}… ${seconds} s`;
  note.dataset.seconds = String(seconds);
  note.hidden = false;
  document.body.classList.add('busy');
}

export async function whileWaiting(label, promise) {
  const key = {};
  waiting.set(key, { label, since: performance.now() });
  showWaiting();
  waitTicker ??= setInterval(showWaiting, 250);
  try {
    return await promise;
  } finally {
    waiting.delete(key);
    showWaiting();
  }
}
