// One query flow at a time: a Draw and a Compare each ask several queries in turn and replace
// what the page shows, so they never overlap. A Draw asked for while a Compare runs waits and
// runs after it (the operator's newest wish); a Compare asked for while a Draw runs is refused,
// since it compares with what that Draw is about to replace; a flow asked for again while it
// runs is refused.
export class RunGate {
  constructor() {
    this.running = null;
    this.waiting = null;
  }

  // 'run' (start it now), 'queue' (it runs when the running one ends) or 'refuse'.
  ask(kind) {
    if (this.running === null) {
      this.running = kind;
      return 'run';
    }
    if (kind === 'draw' && this.running === 'compare') {
      this.waiting = kind;
      return 'queue';
    }
    return 'refuse';
  }

  // The running flow ended: the kind to run next (now running), or null.
  finish() {
    this.running = this.waiting;
    this.waiting = null;
    return this.running;
  }
}
