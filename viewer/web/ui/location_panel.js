// The fault location below the summary: per fault the methods side by side with the quoted one
// and why, the two-ended result when the line's other end recorded the fault (found here with
// the other group's file list, one channel and one waveform query), the distance per cycle and
// the impedance view. The computations live in analysis/; this module asks, shows and follows
// the cursor.
import { element } from './dom.js';
import { cssColour } from './colours.js';
import { figureElement } from './figure.js';
import { distanceFigure, impedanceFigure, methodColour } from './location_figures.js';
import { locateFault } from '../analysis/fault_location.js';
import { faultsForLocation, lineOfCircuit, preFaultIndex, primaryFactor, remoteCandidate, sameFault,
         writtenTimeMs } from '../analysis/location_input.js';
import { channelsOf } from '../analysis/channel_meta.js';
import { findPhaseSets } from '../analysis/phase_sets.js';
import { summarizeFault } from '../analysis/fault_summary.js';
import { makeTimeline } from '../analysis/timeline.js';
import { testHook } from './test_hook.js';

const $ = (id) => document.getElementById(id);
const km = (v) => (Number.isFinite(v) ? v.toFixed(2) : '—');

function cell(row, text, className = '', value) {
  const td = element('td', className, text);
  if (Number.isFinite(value)) td.dataset.value = String(value);
  row.append(td);
  return td;
}

// {A, B, C} of a set's phase values in primary units, from the values as recorded (whatever side
// the strips show), or a text saying why there are none. channels: [{name, unit, detail,
// recorded?, values}].
function primaryPhases(set, channels) {
  const out = {};
  for (const [letter, name] of [['A', set.a], ['B', set.b], ['C', set.c]]) {
    const meta = channels.find((c) => c.name === name);
    const values = meta?.recorded ?? meta?.values;
    if (!values) return `${name} was not fetched`;
    // The recording's own unit says what its values are; the operator's unit table only labels them.
    const unit = meta.detail?.unit || meta.unit;
    const factor = primaryFactor(unit, meta.detail);
    if (factor === null) return `${name} (${unit || 'no unit'}) cannot be turned into primary units`;
    out[letter] = factor === 1 ? values : Float64Array.from(values, (v) => v * factor);
  }
  return out;
}

// The current and voltage sets of a circuit, preferring the labels the fault names.
function setsOfCircuit(sets, fault, circuit) {
  const pick = (quantity, label) => sets.find((s) => s.quantity === quantity && s.label === label) ??
    sets.find((s) => s.quantity === quantity && s.circuit === circuit) ?? null;
  return { current: pick('current', fault.currentSet), voltage: pick('voltage', fault.voltageSet) };
}

export class LocationPanel {
  // options: {ink, onCompare(group, file), api}
  constructor(options) {
    this.options = options;
    this.ink = cssColour(options.ink);
    this.faint = cssColour(options.ink, 0.35);
    this.figures = [];
    this.shown = [];
    this.ticket = 0;
  }

  // Locates every fault of the summary; resolves when the page shows the answer.
  async show(data, summary, sets, context) {
    const ticket = ++this.ticket;
    this.context = context;
    this.times = data.timeline.times;
    const box = $('fault-location');
    box.dataset.state = 'busy';
    testHook.locationMs = null;
    const times = Float64Array.from(data.timeline.times, (ms) => ms / 1000);
    const frequency = context.frequency;
    const faults = faultsForLocation(summary, times, frequency);
    const parts = [];
    this.shown = [];
    if (!faults.length) parts.push(element('p', 'muted', 'No fault to locate.'));
    for (const fault of faults) {
      const located = await this.locate(data, summary, sets, fault, times, frequency);
      if (ticket !== this.ticket) return;
      this.shown.push(located);
      parts.push(this.faultPart(located, data));
    }
    box.replaceChildren(...parts);
    this.drawFigures();
    box.dataset.state = 'done';
  }

  async locate(data, summary, sets, fault, times, frequency) {
    const circuitOfSet = sets.find((s) => s.label === fault.currentSet)?.circuit;
    const circuit = fault.circuit || circuitOfSet || '';
    const { current, voltage } = setsOfCircuit(sets, fault, circuit);
    const line = lineOfCircuit(data.details?.lines, circuit);
    const notes = [];
    if (!line) notes.push(`no line data for ${data.group}/${circuit || '(no circuit)'} in the server's lines.ini`);
    const channels = [...data.analog, ...(data.extra ?? [])];
    const currents = current ? primaryPhases(current, channels) : null;
    const voltages = voltage ? primaryPhases(voltage, channels) : null;
    for (const p of [currents, voltages]) if (typeof p === 'string') notes.push(p);
    const input = { times, frequency, fault, preFault: { index: preFaultIndex(summary, fault, times, frequency) },
                    currents: typeof currents === 'object' ? currents : null,
                    voltages: typeof voltages === 'object' ? voltages : null, line };
    let remote = null;
    if (line?.remote) {
      // The last answer is kept: a change of sets or side locates again without asking anew.
      const key = [data.group, data.file, fault.n, line.remote.group, line.remote.circuit].join('\n');
      remote = this.remoteKept?.key === key ? this.remoteKept.remote
        : await this.findRemote(data, line, fault, frequency).catch((e) => ({ why: e.message, failed: true }));
      if (!remote.failed) this.remoteKept = { key, remote };
      if (remote.input) input.remote = remote.input;
      else notes.push(`two-ended: ${remote.why}`);
    }
    const started = performance.now();
    const result = locateFault(input);
    testHook.locationMs = performance.now() - started;
    return { fault, circuit, line, result, remote, notes };
  }

  // The other end's recording of this fault and its input for the two-ended method.
  async findRemote(data, line, fault, frequency) {
    const { api } = this.options;
    const { group, circuit } = line.remote;
    const files = (await api.getFiles(group)).files ?? [];
    const candidate = remoteCandidate(files, data.file, writtenTimeMs(data.details?.trigger));
    if (!candidate.file) return { why: `${group}: ${candidate.why}` };
    const reply = await api.getChannels(group, candidate.file);
    if (!sameFault(data.details?.trigger, reply.details?.trigger)) {
      return { why: `${group}/${candidate.file} did not trigger within a few seconds of this recording` };
    }
    const meta = channelsOf(reply, null);
    const sets = findPhaseSets(meta.analog).filter((s) => s.circuit === circuit);
    const current = sets.find((s) => s.quantity === 'current'), voltage = sets.find((s) => s.quantity === 'voltage');
    if (!current || !voltage) return { why: `${group}/${candidate.file} has no three-phase sets of ${circuit}` };
    const names = [current.a, current.b, current.c, voltage.a, voltage.b, voltage.c];
    const wave = await api.getWaveform(group, candidate.file, names, 0);
    const series = new Map(names.map((name, i) => [name, wave.rows[i]]));
    const fetched = meta.analog.filter((c) => names.includes(c.name))
      .map((c) => ({ ...c, values: series.get(c.name) }));
    const n = Math.max(...wave.rows.map((r) => r.length));
    const timeline = makeTimeline(reply.details ?? null, n, wave.interval, '', 'first');
    const times = Float64Array.from(timeline.times, (ms) => ms / 1000);
    const currents = primaryPhases(current, fetched), voltages = primaryPhases(voltage, fetched);
    if (typeof currents === 'string' || typeof voltages === 'string') return { why: currents + voltages };
    const seriesOf = (set) => ({ label: set.label, phases: { A: { name: set.a, values: series.get(set.a) },
      B: { name: set.b, values: series.get(set.b) }, C: { name: set.c, values: series.get(set.c) } } });
    const trigger = timeline.triggerMs === null ? null : timeline.triggerMs / 1000;
    const summary = summarizeFault({ times, frequency, currentSets: [seriesOf(current)],
                                     voltageSets: [seriesOf(voltage)],
                                     digital: [], trigger });
    // Its inception and steady cycles; the kind is this end's: the far end may see the sound
    // phases carry fault current (zero and negative sequence divide otherwise there) and judge more.
    const first = faultsForLocation(summary, times, frequency)[0];
    if (!first) return { why: `${group}/${candidate.file} shows no fault` };
    const remoteFault = { ...first, kind: fault.kind };
    return { group, file: candidate.file, why: candidate.why,
             input: { times, frequency, fault: remoteFault, currents, voltages,
                      preFault: { index: preFaultIndex(summary, remoteFault, times, frequency) } } };
  }

  faultPart(located, data) {
    const { fault, circuit, line, result, remote, notes } = located;
    const part = element('div', 'location-fault');
    part.dataset.fault = String(fault.n);
    part.dataset.loop = result.loop ?? '';
    const where = line ? `${line.name ? line.name + ', ' : ''}${data.group}/${circuit}, ${line.length_km} km` : circuit;
    part.append(element('h3', '', `Fault ${fault.n} (${fault.kind}) · loop ${result.loop ?? '—'} · ${where}`));
    for (const note of notes) part.append(element('p', 'location-note', note));
    if (result.methods.length) part.append(this.methodTable(result, line, remote));
    if (result.quoted) {
      const quoted = result.methods.find((m) => m.name === result.quoted.name);
      const text = `Quoted: ${result.quoted.name}, ${km(quoted.km)} km. Rule: ${result.quoted.rule}.`;
      const p = element('p', 'location-quoted', text);
      p.dataset.method = result.quoted.name;
      p.dataset.value = String(quoted.km);
      part.append(p);
    }
    if (result.refusals.length) {
      const list = element('ul', 'location-refusals');
      for (const r of result.refusals) list.append(element('li', '', r));
      part.append(list);
    }
    if (remote?.input && result.methods.some((m) => m.name === 'two-ended negative-sequence')) {
      const p = element('p', 'location-remote', `Other end: ${remote.group} / ${remote.file} (${remote.why}) `);
      p.dataset.group = remote.group;
      p.dataset.file = remote.file;
      const open = element('button', 'open-compare', 'Open in the comparison');
      open.type = 'button';
      open.addEventListener('click', () => this.options.onCompare(remote.group, remote.file));
      p.append(open);
      part.append(p);
    }
    const figures = element('div', 'location-figures');
    figures.dataset.fault = String(fault.n);
    part.append(figures);
    return part;
  }

  methodTable(result, line, remote) {
    const table = element('table', 'location-methods');
    const head = element('tr');
    for (const h of ['method', 'km', '% of line', 'spread (km)', 'Z (Ω)', 'note']) head.append(element('th', '', h));
    table.append(head);
    result.methods.forEach((m, k) => {
      const row = element('tr');
      row.dataset.method = m.name;
      if (result.quoted?.name === m.name) row.classList.add('quoted');
      const name = cell(row, m.name, 'name');
      name.style.color = methodColour(k);
      cell(row, km(m.km), 'km', m.km);
      cell(row, `${((100 * m.km) / line.length_km).toFixed(1)} %`, 'percent', (100 * m.km) / line.length_km);
      const spread = cell(row, `${km(m.spread.min)} … ${km(m.spread.max)}`, 'spread');
      spread.dataset.min = String(m.spread.min);
      spread.dataset.max = String(m.spread.max);
      cell(row, `${m.ohms.r.toFixed(2)} + j${m.ohms.x.toFixed(2)}`, 'ohms');
      const refusal = result.refusals.find((r) => r.startsWith(`${m.name}: `));
      const sequence = m.sequence === 'superimposed positive' ? 'by the superimposed positive sequence' : '';
      const note = m.name === 'Eriksson' ? [`remote source ${m.remoteSource}`, sequence]
        : m.name === 'two-ended negative-sequence' && remote ? [`with ${remote.group} / ${remote.file}`, sequence] : [];
      cell(row, [refusal ? refusal.slice(m.name.length + 2) : '', ...note].filter(Boolean).join('; '), 'note');
      table.append(row);
    });
    return table;
  }

  // The cursor's time in seconds, or null.
  cursorTime() {
    const index = this.context?.cursors?.[this.context.active ?? 0];
    const times = this.times;
    return Number.isInteger(index) && times ? times[index] / 1000 : null;
  }

  update(context, times) {
    this.context = context;
    if (times) this.times = times;
    this.drawFigures();
  }

  drawFigures() {
    this.figures = [];
    for (const located of this.shown) {
      const box = document.querySelector(`#fault-location .location-figures[data-fault="${located.fault.n}"]`);
      if (!box) continue;
      const drawn = [];
      if (located.line && located.result.methods.length) {
        const figure = distanceFigure({ result: located.result, lengthKm: located.line.length_km,
                                        inceptionTime: located.fault.inception.time, ink: this.ink,
                                        faint: this.faint });
        drawn.push({ className: 'distance-chart', figure });
      }
      if (located.result.apparent.length) {
        drawn.push({ className: 'impedance-view', figure: impedanceFigure({ result: located.result, line: located.line,
          cursorTime: this.cursorTime(), ink: this.ink, faint: this.faint }) });
      }
      box.replaceChildren(...drawn.map((d) => figureElement(d.figure, d.className)));
      this.figures.push(...drawn);
    }
  }

  // The figures as drawn, for the exports: [{figure, className}].
  exportFigures() {
    return this.figures;
  }
}
