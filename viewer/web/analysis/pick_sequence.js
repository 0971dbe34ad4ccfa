// Which answer still belongs to what the operator looks at: each pick (a group, a recording)
// takes a new number, and an answer that arrives for an older number is dropped, so a late
// channel list never lands under another group and a late waveform never under another file.
export class PickSequence {
  constructor() {
    this.current = 0;
  }

  // A new pick: every answer asked for before it is stale from now on.
  next() {
    return ++this.current;
  }

  isCurrent(ticket) {
    return ticket === this.current;
  }
}
