// Draw and Compare through one gate (analysis/run_gate.js): each says in words what happens to
// a click that cannot run now.
import { RunGate } from '../analysis/run_gate.js';
import { attempt, showMessage } from './messages.js';
import { state } from './state.js';

const gate = new RunGate();
const steps = new Map(); // kind -> the step a queued click runs

const kWords = {
  queue: { draw: 'Draw waits for the comparison under way and runs once it is drawn.' },
  refuse: {
    compare: 'A Draw is under way: compare once it is drawn.',
    draw: 'A Draw is under way already.',
  },
};

// Runs step as flow kind, queues it or refuses it with a word. The flow's kind is in
// state.running while it runs.
export async function runFlow(kind, step) {
  const answer = gate.ask(kind);
  if (answer !== 'run') {
    if (answer === 'queue') steps.set(kind, step);
    showMessage(kWords[answer][kind] ?? `The ${state.running} under way comes first.`);
    return;
  }
  state.running = kind;
  try {
    await step();
  } finally {
    startNext();
  }
}

// The flow that waited, if one did, now runs; its failure goes to the message box.
function startNext() {
  const next = gate.finish();
  state.running = next;
  if (!next) return;
  const queued = steps.get(next);
  steps.delete(next);
  attempt(async () => {
    try {
      await queued();
    } finally {
      startNext();
    }
  });
}
