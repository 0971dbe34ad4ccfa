// The analysis below the cursor table: the fault summary, a phasor diagram at each cursor, the
// symmetrical components of every three-phase set at each cursor and the harmonics of a chosen
// channel. The computations live in their own modules; this one only shows their answers and
// follows the cursors, the frequency and the reference without touching the strips.
import { element } from './dom.js';
import { visibleText } from '../analysis/shown_text.js';
import { cssColour } from './colours.js';
import { formatMs, formatNumber } from './readout.js';
import { figureElement } from './figure.js';
import { foldedNote } from './folded_note.js';
import { phasorFigure } from './phasor_diagram.js';
import { harmonicFigure } from './harmonic_chart.js';
import { fundamentalAt, spanWindow } from '../analysis/cycle_fourier.js';
import { angle, magnitude } from '../analysis/complex.js';
import { kConvention, sequenceComponents, sequenceRatios } from '../analysis/sequence.js';
import { spectrumAt } from '../analysis/harmonics.js';
import { summarizeFault } from '../analysis/fault_summary.js';
import { ruleTexts } from '../analysis/fault_rules.js';
import { nameParts, quantityOfUnit } from '../analysis/phase_sets.js';
import { cycleRefusal, foldAngle } from '../analysis/signal.js';

const $ = (id) => document.getElementById(id);

export function quantityOf(channel) {
  return quantityOfUnit(channel.unit) || nameParts(channel.name)?.quantity || '';
}

// An angle to a tenth of a degree; -0.0 reads 0.0.
const degrees = (v) => (Number.isFinite(v) ? `${(Math.abs(v) < 0.05 ? 0 : v).toFixed(1)}°` : '—');

// A button that puts the active cursor on a sample: every item of the summary is one.
function jump(text, index, onJump) {
  const button = element('button', 'jump', text);
  button.type = 'button';
  button.dataset.index = String(index);
  button.title = 'Put the active cursor here';
  button.addEventListener('click', () => onJump(index));
  return button;
}

function cellWith(row, content, className = '', value) {
  const td = element('td', className);
  if (typeof content === 'string') td.textContent = visibleText(content); else if (content) td.append(content);
  if (Number.isFinite(value)) td.dataset.value = String(value);
  row.append(td);
  return td;
}

export class AnalysisPanel {
  // options: {ink, onJump(index)}
  constructor(options) {
    this.options = options;
    this.ink = cssColour(options.ink);
    this.faint = cssColour(options.ink, 0.35);
    this.figures = [];
    $('harmonic-cycles').addEventListener('change', () => this.updateHarmonics());
    $('harmonic-channel').addEventListener('change', () => this.updateHarmonics());
    $('summary-again').addEventListener('click', () => this.summarize());
  }

  // data: what the page drew (app.js), with series (name -> values of every analogue channel
  // fetched) and digitalSeries; sets: the three-phase sets of the recording.
  show(data, sets, context) {
    this.data = data;
    this.seconds = Float64Array.from(data.timeline.times, (ms) => ms / 1000);
    this.sets = sets;
    this.context = context;
    $('analysis').hidden = false;
    const select = $('harmonic-channel');
    const keep = select.value;
    select.replaceChildren(...data.analog.map((c) => {
      const option = element('option', '', c.name);
      option.value = c.name;
      return option;
    }));
    if (data.analog.some((c) => c.name === keep)) select.value = keep;
    this.summarize();
    this.update(context);
  }

  // context: {cursors, active, frequency, reference}
  update(context) {
    if (!this.data) return;
    this.context = context;
    this.updatePhasors();
    this.updateSequence();
    this.updateHarmonics();
  }

  // The set's phase values by letter (and its neutral's, when fetched), or null when a phase
  // channel was not fetched.
  setSeries(set) {
    const phases = {};
    for (const [letter, name] of [['A', set.a], ['B', set.b], ['C', set.c]]) {
      const values = this.data.series.get(name);
      if (!values) return null;
      phases[letter] = { name, values };
    }
    const neutral = set.n ? this.data.series.get(set.n) : null;
    return { label: set.label, circuit: set.circuit ?? '', quantity: set.quantity, unit: set.unit, phases,
             ...(neutral ? { n: { name: set.n, values: neutral } } : {}) };
  }

  summarize() {
    if (!this.data) return;
    const box = $('fault-summary');
    const frequency = this.context.frequency;
    const series = this.sets.map((s) => ({ set: s, series: this.setSeries(s) }));
    const missing = series.filter((s) => !s.series).map((s) => s.set.label);
    const of = (quantity) => series.filter((s) => s.series && s.set.quantity === quantity).map((s) => s.series);
    const digital = [...this.data.digitalSeries].map(([name, values]) => ({ name, values }));
    const { triggerMs } = this.data.timeline;
    const summary = summarizeFault({ times: this.seconds, frequency, currentSets: of('current'),
                                     voltageSets: of('voltage'), digital, scale: this.data.scale,
                                     trigger: triggerMs === null ? null : triggerMs / 1000 });
    // The page's own notes name channels, which may be many: they are folded (folded_note.js).
    if (missing.length) {
      summary.notes.push({ lead: 'not fetched, draw again', what: 'sets not fetched: draw again', names: missing });
    }
    if (!digital.length && this.data.protection.length) {
      summary.notes.push({ lead: 'no digital channel drawn: draw one for the changes of',
                           what: 'protection channels not drawn', names: this.data.protection });
    }
    this.summary = summary;
    box.replaceChildren(...this.summaryParts(summary));
    box.dataset.verdict = summary.verdict ?? '';
  }

  axisMs(index) {
    return this.data.timeline.axis[index];
  }

  summaryParts(s) {
    const onJump = this.options.onJump;
    const verdict = element('p', 'verdict');
    verdict.id = 'fault-verdict';
    const on = s.faultedCircuit ? ` on ${s.faultedCircuit}` : '';
    verdict.append(element('strong', 'fault-kind', s.verdict ? `${s.verdict} fault${on}` : 'No fault decided'));
    verdict.dataset.circuit = s.faultedCircuit ?? '';
    if (s.inception) {
      verdict.append(' · inception ', jump(formatMs(this.axisMs(s.inception.index)), s.inception.index, onJump),
                     ` (${s.inception.channel})`);
      verdict.dataset.inception = String(this.axisMs(s.inception.index));
    }
    if (s.clearing) {
      verdict.append(' · cleared ', jump(formatMs(this.axisMs(s.clearing.index)), s.clearing.index, onJump),
                     ` · duration ${(s.duration * 1000).toFixed(1)} ms`);
      verdict.dataset.clearing = String(this.axisMs(s.clearing.index));
      verdict.dataset.duration = String(s.duration * 1000);
    }
    if (s.ground) {
      verdict.append(s.ground.quantity === 'voltage' ? ' · U0/U1 ' : ' · I0/I1 ',
                     jump(s.ground.ratio.toFixed(3), s.ground.index, onJump),
                     s.ground.involved ? ' (ground)' : ' (no ground)');
      verdict.dataset.groundRatio = String(s.ground.ratio);
    }
    const parts = [verdict];
    if (s.notes.length) {
      const notes = element('ul', 'summary-notes');
      for (const note of s.notes) {
        const item = typeof note === 'string' ? element('li', '', note)
          : foldedNote('li', note.lead, note.what, note.names);
        notes.append(item);
      }
      parts.push(notes);
    }
    if (s.faults.length > 1 || s.faults[0]?.neutral) parts.push(this.faultList(s));
    if (s.circuits.length > 1) parts.push(this.circuitList(s));
    if (s.phases.length) parts.push(this.phaseTable(s));
    if (s.events.length) parts.push(this.eventTable(s));
    parts.push(this.rules());
    return parts;
  }

  // Every fault in time order: kind, circuit, inception, clearing, breaker.
  faultList(s) {
    const onJump = this.options.onJump;
    const list = element('ol', 'summary-faults');
    list.id = 'summary-faults';
    for (const f of s.faults) {
      const item = element('li', '', `${f.kind}${f.circuit ? ` on ${f.circuit}` : ''}` +
                           `${f.neutral ? ` (${f.neutral} neutral)` : ''} · inception `);
      item.dataset.kind = f.kind;
      item.dataset.circuit = f.circuit;
      item.dataset.inception = String(this.axisMs(f.inception.index));
      item.append(jump(formatMs(this.axisMs(f.inception.index)), f.inception.index, onJump));
      if (f.clearing) {
        item.dataset.clearing = String(this.axisMs(f.clearing.index));
        item.append(' · cleared ', jump(formatMs(this.axisMs(f.clearing.index)), f.clearing.index, onJump));
      } else if (f.evolvedAt !== null) {
        item.append(' · evolved at ', jump(formatMs(this.axisMs(f.evolvedAt)), f.evolvedAt, onJump));
      } else item.append(' · not cleared in the recording');
      if (f.breakerOpen !== null) item.append(` · breaker open +${(f.breakerOpen * 1000).toFixed(1)} ms`);
      if (f.breakerClose !== null) item.append(` · closed +${(f.breakerClose * 1000).toFixed(1)} ms`);
      list.append(item);
    }
    return list;
  }

  // Every circuit: faulted, healthy or not judged (noise), and why.
  circuitList(s) {
    const list = element('ul', 'summary-circuits');
    list.id = 'summary-circuits';
    for (const c of s.circuits) {
      const item = element('li', '', `${c.circuit}: ${c.status} (${c.reason})`);
      item.dataset.circuit = c.circuit;
      item.dataset.status = c.status;
      list.append(item);
    }
    return list;
  }

  phaseTable(s) {
    const onJump = this.options.onJump;
    const table = element('table', 'summary-phases');
    table.id = 'summary-phases';
    const head = element('tr');
    const titles = ['set', 'phase', 'channel', 'pre-fault RMS', 'largest one-cycle RMS', 'at', 'peak', 'at'];
    for (const h of titles) head.append(element('th', '', h));
    table.append(head);
    for (const p of s.phases) {
      const row = element('tr');
      row.dataset.channel = p.channel;
      row.dataset.faulted = String(s.faulted.includes(p.phase) && p.set === s.judgedSet);
      cellWith(row, p.set);
      cellWith(row, p.phase);
      cellWith(row, p.channel);
      cellWith(row, jump(formatNumber(p.pre.rms), p.pre.index, onJump), 'pre', p.pre.rms);
      cellWith(row, formatNumber(p.largest.rms), 'largest', p.largest.rms);
      this.timeCell(row, p.largest.index, 'largest-at');
      cellWith(row, formatNumber(p.peak.value), 'peak', p.peak.value);
      this.timeCell(row, p.peak.index, 'peak-at');
      table.append(row);
    }
    return table;
  }

  // A cell with the time of a sample as a link to it, '—' without a sample.
  timeCell(row, index, className) {
    if (index < 0) return cellWith(row, '—', className);
    return cellWith(row, jump(formatMs(this.axisMs(index)), index, this.options.onJump), className, this.axisMs(index));
  }

  eventTable(s) {
    const onJump = this.options.onJump;
    const table = element('table', 'summary-events');
    table.id = 'summary-events';
    const head = element('tr');
    for (const h of ['digital channel', 'kind', 'change', 'at', 'after inception']) head.append(element('th', '', h));
    table.append(head);
    for (const e of s.events) {
      const row = element('tr');
      row.dataset.channel = e.channel;
      row.dataset.kind = e.kind;
      cellWith(row, e.channel);
      cellWith(row, e.kind);
      cellWith(row, `${e.from} → ${e.to}`);
      cellWith(row, jump(formatMs(this.axisMs(e.index)), e.index, onJump), 'at', this.axisMs(e.index));
      cellWith(row, e.relative === null ? '—' : `${(e.relative * 1000).toFixed(2)} ms`, 'relative',
               e.relative === null ? NaN : e.relative * 1000);
      table.append(row);
    }
    return table;
  }

  rules() {
    const details = element('details', 'summary-rules');
    details.append(element('summary', '', 'Rules and thresholds'));
    for (const line of ruleTexts()) details.append(element('p', '', line));
    return details;
  }

  // The phasor of a channel at a cursor, its angle against the reference's at the same cursor.
  // None where the cycle is refused, by the cursor table's rule.
  phasorOf(values, index) {
    if (index === null || !values) return null;
    const window = spanWindow(this.seconds, index, 1 / this.context.frequency);
    if (cycleRefusal(this.seconds, window, this.context.frequency)) return null;
    return fundamentalAt(values, this.seconds, index, this.context.frequency);
  }

  referenceAngle(index) {
    const values = this.data.series.get(this.context.reference);
    const z = this.phasorOf(values, index);
    return z && magnitude(z) > 0 ? angle(z) : NaN;
  }

  updatePhasors() {
    const { cursors, active } = this.context;
    const box = $('phasors');
    this.figures = [active, 1 - active].map((k) => {
      const index = cursors[k];
      const reference = this.referenceAngle(index);
      const arrows = this.data.analog.map((c) => {
        const z = this.phasorOf(c.values, index);
        return { name: c.name, magnitude: z ? magnitude(z) : NaN, unit: c.unit,
                 angle: z && Number.isFinite(reference) ? foldAngle(angle(z) - reference) : NaN,
                 colour: cssColour(c.colour), quantity: quantityOf(c) };
      });
      const when = index === null ? 'not placed' : formatMs(this.axisMs(index));
      const title = `Cursor ${k + 1}${k === active ? ' (active)' : ''}: ${when}`;
      return { cursor: k, figure: phasorFigure({ title, arrows, ink: this.ink, faint: this.faint }) };
    });
    box.replaceChildren(...this.figures.map(({ cursor, figure }) => {
      const svg = figureElement(figure, 'phasor-diagram');
      svg.dataset.cursor = String(cursor + 1);
      return svg;
    }));
  }

  updateSequence() {
    const { cursors } = this.context;
    const body = $('sequence-body');
    $('sequence-convention').textContent =
      visibleText(`${kConvention}; angles against ${this.context.reference || 'nothing'}`);
    const rows = [];
    for (const set of this.sets) {
      const series = this.setSeries(set);
      cursors.forEach((index, k) => {
        const row = element('tr');
        row.dataset.set = set.label;
        row.dataset.cursor = String(k + 1);
        cellWith(row, set.label);
        cellWith(row, String(k + 1));
        const phasors = series && index !== null
          ? ['A', 'B', 'C'].map((p) => this.phasorOf(series.phases[p].values, index)) : [];
        const components = phasors.length ? sequenceComponents(...phasors) : null;
        const reference = this.referenceAngle(index);
        // A component below a millionth of the set's largest is rounding: nothing, without angle.
        const largest = components
          ? Math.max(...[components.positive, components.negative, components.zero].map(magnitude)) : 0;
        const part = (z, cls) => {
          const raw = z ? magnitude(z) : NaN;
          const m = raw < largest * 1e-6 ? 0 : raw;
          const a = z && Number.isFinite(reference) && m > 0 ? foldAngle(angle(z) - reference) : NaN;
          const td = cellWith(row, z ? (m > 0 ? `${formatNumber(m)} ∠ ${degrees(a)}` : '0') : '—', cls, m);
          if (Number.isFinite(a)) td.dataset.angle = String(a);
        };
        part(components?.positive, 'seq-positive');
        part(components?.negative, 'seq-negative');
        part(components?.zero, 'seq-zero');
        const neutral = set.n ? this.phasorOf(this.data.series.get(set.n), index) : null;
        part(set.n ? neutral : components?.residual, set.n ? 'seq-neutral' : 'seq-residual');
        // Ratios below a millionth are the rounding shown as 0 beside them.
        const ratios = sequenceRatios(components);
        const ratio = (v, cls) => cellWith(row, v < 1e-6 ? '0' : formatNumber(v), cls, v < 1e-6 ? 0 : v);
        ratio(ratios.negative, 'seq-ratio-negative');
        ratio(ratios.zero, 'seq-ratio-zero');
        rows.push(row);
      });
    }
    body.replaceChildren(...rows);
    if (!this.sets.length) body.append(element('tr', 'muted', 'No three-phase set in this recording.'));
  }

  updateHarmonics() {
    if (!this.data) return;
    const name = $('harmonic-channel').value;
    const channel = this.data.analog.find((c) => c.name === name);
    const cycles = Math.min(10, Math.max(1, Math.round(Number($('harmonic-cycles').value) || 3)));
    $('harmonic-cycles').value = String(cycles);
    const { cursors, active, frequency } = this.context;
    const index = cursors[active];
    const spectrum = channel && index !== null ? spectrumAt(channel.values, this.seconds, index, frequency, cycles)
      : { ok: false, reason: channel ? 'place the active cursor' : 'draw an analogue channel' };
    const title = channel ? `${channel.name}: ${cycles} cycle(s) ending at cursor ${active + 1}` : 'Harmonics';
    this.harmonicFigure = harmonicFigure({ title, spectrum, colour: channel ? cssColour(channel.colour) : this.ink,
                                           ink: this.ink, faint: this.faint });
    $('harmonic-chart').replaceChildren(figureElement(this.harmonicFigure, 'harmonic-chart'));
    const summary = $('harmonic-summary');
    if (spectrum.ok) {
      const unit = channel.unit ? ` ${visibleText(channel.unit)}` : '';
      summary.textContent = `THD ${spectrum.thd.toFixed(2)} % · DC ${formatNumber(spectrum.dc)}${unit} · ` +
        `fundamental ${formatNumber(spectrum.fundamental)}${unit} · orders 1 to ${spectrum.highest}` +
        (spectrum.rateChange ? ' · the span crosses a rate change: orders below half the slower rate only' : '');
      summary.dataset.thd = String(spectrum.thd);
      summary.dataset.dc = String(spectrum.dc);
    } else {
      summary.textContent = spectrum.reason;
      delete summary.dataset.thd;
      delete summary.dataset.dc;
    }
    const rows = spectrum.ok ? spectrum.orders.map((o) => {
      const row = element('tr');
      row.dataset.order = String(o.order);
      cellWith(row, String(o.order));
      cellWith(row, formatNumber(o.rms), 'rms', o.rms);
      cellWith(row, Number.isFinite(o.percent) ? o.percent.toFixed(2) : '—', 'percent', o.percent);
      cellWith(row, degrees(o.angle), 'angle', o.angle);
      return row;
    }) : [];
    $('harmonic-body').replaceChildren(...rows);
  }

  // The figures as drawn, for the exports: [{figure, className}].
  exportFigures() {
    if (!this.data) return [];
    return [...this.figures.map((f) => ({ figure: f.figure, className: 'phasor-diagram' })),
            ...(this.harmonicFigure ? [{ figure: this.harmonicFigure, className: 'harmonic-chart' }] : [])];
  }
}
