// The heading a message gets from its cause, so the operator sees at a glance what failed.
const kCauseTitles = {
  'server-down': 'Fault-record server down or refusing',
  'group-unknown': 'Group unknown to the server',
  'no-recordings': 'Group without recordings',
  timeout: 'Time-out',
  unreadable: 'Unreadable reply',
  other: 'Query failed',
  http: 'Request refused',
  unreachable: 'Viewer unreachable',
};

// '' for a message without a known cause.
export function causeTitle(kind) {
  return Object.prototype.hasOwnProperty.call(kCauseTitles, kind) ? kCauseTitles[kind] : '';
}
