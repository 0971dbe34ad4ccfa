// What the page knows of each channel beyond its name: its unit (the operator's unit table
// first, then the recording's own unit, then a unit in brackets at the end of its name), its
// phase and circuit component, and, for analogue channels, the recording's scaling.
import { channelUnit } from './units.js';

function text(value) {
  return typeof value === 'string' ? value.trim() : '';
}

function ownDetail(details, i) {
  return Array.isArray(details) && details[i] && typeof details[i] === 'object' ? details[i] : null;
}

// One analogue channel: {name, unit, unitFrom ('table' | 'recording' | 'name' | ''), phase,
// circuit, min, max, detail (the recording's entry or null)}. unitTable: the session's units.
export function analogMeta(channel, detail, unitTable) {
  const name = channel.name;
  const inTable = unitTable && typeof unitTable === 'object' && Object.prototype.hasOwnProperty.call(unitTable, name);
  const own = text(detail?.unit);
  const fromName = channelUnit(name, null);
  const [unit, unitFrom] = inTable ? [String(unitTable[name]), 'table']
    : own ? [own, 'recording'] : fromName ? [fromName, 'name'] : ['', ''];
  return { name, unit, unitFrom, phase: text(detail?.phase), circuit: text(detail?.circuit),
           min: channel.min, max: channel.max, detail };
}

// One digital channel: {name, phase, circuit, normal (0, 1 or null), detail}.
export function digitalMeta(name, detail) {
  const normal = detail && (detail.normal === 0 || detail.normal === 1) ? detail.normal : null;
  return { name, phase: text(detail?.phase), circuit: text(detail?.circuit), normal, detail };
}

// Every channel of a channel reply: {analog: [...], digital: [...]}, in the reply's order; a
// details list of another length pairs by index as far as it goes.
export function channelsOf(reply, unitTable) {
  const ai = Array.isArray(reply?.ai) ? reply.ai : [];
  const di = Array.isArray(reply?.di) ? reply.di : [];
  return {
    analog: ai.map((c, i) => analogMeta(c, ownDetail(reply.aiDetails, i), unitTable)),
    digital: di.map((name, i) => digitalMeta(name, ownDetail(reply.diDetails, i))),
  };
}

// "phase A", "phase B, circuit x", or '' when the recording names neither.
export function phaseText(meta) {
  const parts = [];
  if (meta.phase) parts.push(`phase ${meta.phase}`);
  if (meta.circuit) parts.push(`circuit ${meta.circuit}`);
  return parts.join(', ');
}

// The power frequency the page starts with for a recording: 50 or 60, the nearer of the two to
// the recording's line frequency (an even split goes to 50), 50 when it gives none.
export function powerFrequencyOf(lineFrequency) {
  const f = Number(lineFrequency);
  if (lineFrequency === null || lineFrequency === undefined || !(f > 0) || !Number.isFinite(f)) return 50;
  return f > 55 ? 60 : 50;
}
