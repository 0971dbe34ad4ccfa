// Requests to the library, relative to the page's own address, and their failures in words.
import { decodeWaveform, FormatError } from '../analysis/waveform_format.js';

// A failure to show the operator as it is; kind: the library's cause of a query that
// delivered nothing ("server-down", "group-unknown", "no-recordings", "timeout", "unreadable",
// "other"), "http" or "unreachable" for the page's own requests, "" when unknown.
export class ApiError extends Error {
  constructor(message, kind = '') {
    super(message);
    this.kind = kind;
  }
}

async function send(path, body) {
  const init = body === undefined ? { method: 'GET' }
    : { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) };
  let response;
  try {
    response = await fetch(path, { ...init, cache: 'no-store', credentials: 'same-origin' });
  } catch (e) {
    throw new ApiError('The viewer cannot reach the user-interface library; the dialog may have been closed.',
                       'unreachable');
  }
  if (!response.ok) throw new ApiError(await errorText(response), 'http');
  return response;
}

async function errorText(response) {
  let message = '';
  try {
    message = (await response.json()).message ?? '';
  } catch (e) {
    // A body that is not the JSON error form: the status says enough.
  }
  return `The request failed (HTTP ${response.status})${message ? ': ' + message : ''}.`;
}

async function readJson(response) {
  try {
    return await response.json();
  } catch (e) {
    throw new ApiError('The library answered with something that is not JSON.', 'unreadable');
  }
}

// The answer of a query; ApiError with the library's words when the query delivered nothing.
function delivered(answer) {
  if (answer && answer.delivered === true) return answer;
  const kind = answer && typeof answer.cause === 'string' ? answer.cause : '';
  throw new ApiError(answer && typeof answer.message === 'string' && answer.message
    ? answer.message : 'The query delivered nothing; the plug-in\'s log has the details.', kind);
}

export async function getSession() {
  return readJson(await send('api/session'));
}

export async function getFiles(group) {
  return delivered(await readJson(await send('api/files', { group })));
}

export async function getChannels(group, file) {
  return delivered(await readJson(await send('api/channels', { group, file })));
}

// {interval, rows} for the channels of one type (0 analogue, 1 digital).
export async function getWaveform(group, file, channels, type) {
  const response = await send('api/waveform', { group, file, channels, type });
  const contentType = response.headers.get('Content-Type') ?? '';
  if (!contentType.startsWith('application/octet-stream')) return delivered(await readJson(response));
  try {
    return decodeWaveform(await response.arrayBuffer());
  } catch (e) {
    if (e instanceof FormatError) throw new ApiError(`The waveform could not be read: ${e.message}.`, 'unreadable');
    throw e;
  }
}

// The index's start times of the group's recordings: {files, times} in parallel.
export async function getTimes(group) {
  return delivered(await readJson(await send('api/times', { group })));
}

// The recordings of the group that arrived, changed or went after since (null: the current since
// at once): {since, recordings, removed, more, reset, retryAfter}.
export async function waitRecordings(group, since) {
  return delivered(await readJson(await send('api/wait', since === null ? { group } : { group, since })));
}

// One page of the recordings of every group that match: {recordings, next}, newest first; body:
// {text, from, to, limit, after} as SearchPaging asks for it.
export async function searchRecordings(body) {
  return delivered(await readJson(await send('api/search', body)));
}

export async function closeDialog() {
  return readJson(await send('api/close', {}));
}
