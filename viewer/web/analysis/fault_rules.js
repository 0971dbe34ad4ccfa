// The fault summary's thresholds, each with its reason, and the rules written out from them: the
// code, the page's "Rules and thresholds" and the tests all read this one table.
import { kMinSamplesPerCycle } from './signal.js';

export const kThresholds = Object.freeze({
  // A set whose largest one-cycle RMS anywhere stays below this share of the largest pre-fault
  // level of its kind is a spare or dead input: a few mV on a 57 V secondary, mA beside 400 A.
  noiseShare: 0.02,
  // A phase current is a fault where its RMS passes this times its level before (a load moves
  // slowly and rarely by half within a cycle) ...
  currentRise: 1.5,
  // ... and its level before plus this share of the largest current of the recording's judged
  // sets (so that a phase at nothing, the breaker open, does not start on its noise).
  currentFloor: 0.05,
  // A faulted phase current is back at most this times its level before (load) ...
  currentBackToLoad: 1.25,
  // ... or at most this share of its own level in the fault (the pole open).
  currentBackToZero: 0.05,
  // A live phase voltage is a fault where its RMS falls below this share of its level before.
  voltageDip: 0.8,
  // A faulted phase voltage is back above this share of its level before.
  voltageBack: 0.9,
  // All three voltages below this share of their level before: de-energised (the breaker open),
  // not a fault; a voltage before below this share of the reference is dead and not watched.
  voltageDead: 0.1,
  // The smallest superimposed loop (ΔIA-ΔIB, ΔIB-ΔIC, ΔIC-ΔIA) below this share of the largest:
  // one phase to ground, the phase outside that loop; B and C carrying the same zero-sequence
  // change (remote infeed) make no loop. A phase-to-phase fault gives 0.5, one phase 0.
  singlePhaseLoop: 0.25,
  // Otherwise the faulted phases are those whose superimposed change reaches this share of the
  // largest; a phase-to-phase fault leaves the third at 0.
  phaseShare: 0.5,
  // |X0|/|X1| of the fault's currents (voltages, without currents) above this: ground involved.
  groundRatio: 0.1,
  // 3U0 (measured or the sum of the phases) a fault where it passes this times its level before
  // (the standing unbalance) ...
  residualRise: 2,
  // ... and this share of the phase voltages' level before.
  residualShare: 0.1,
  // Superimposed voltages whose positive and negative sequences stay below this share of their
  // zero sequence: the neutral moved, not the phases: a ground fault of an isolated or
  // compensated system; the faulted phase is the one whose voltage falls lowest.
  residualOnly: 0.25,
});

// The rules as the page shows them, from the table.
export function ruleTexts(t = kThresholds) {
  const pct = (v) => `${+(v * 100).toFixed(3)} %`;
  return [
    'Every RMS and phasor is taken over one power-frequency cycle ending at a sample; the reference is the ' +
      `first whole cycle without missing samples and with ${kMinSamplesPerCycle} samples or more, whatever the ` +
      'trigger; after each fault the cycle one cycle after its clearing is the level before the next.',
    `Noise: a set whose largest RMS stays below ${pct(t.noiseShare)} of the largest pre-fault level of its kind ` +
      'is not judged (a spare or dead input).',
    `Inception: a phase current above ${t.currentRise} × its level before and above it by ` +
      `${pct(t.currentFloor)} of the largest current, a live phase voltage below ${pct(t.voltageDip)} of its ` +
      `level before, or 3U0 above ${t.residualRise} × its level before and ${pct(t.residualShare)} of the phase ` +
      'voltages; placed at the first sample that departs from its value one cycle earlier.',
    'Faulted circuit: the current set with the largest superimposed current (the change from the cycle before ' +
      'inception to the cycle after it); without a current that rose, the voltage set that dipped deepest.',
    `Phases: one phase to ground where the smallest superimposed loop is below ${pct(t.singlePhaseLoop)} of the ` +
      `largest (remote infeed makes none); else every phase whose superimposed change reaches ${pct(t.phaseShare)} ` +
      `of the largest. Ground: |I0|/|I1| (voltages only: |U0|/|U1|) above ${t.groundRatio}, 3X0 = XA + XB + XC.`,
    `Isolated or compensated neutral: superimposed voltages with I1 and I2 below ${pct(t.residualOnly)} of their ` +
      'zero sequence are a ground fault of the phase whose voltage falls lowest.',
    `Clearing: every faulted phase current back to ${t.currentBackToLoad} × its level before or ` +
      `${pct(t.currentBackToZero)} of its fault level (voltages: back above ${pct(t.voltageBack)}, or all three ` +
      `below ${pct(t.voltageDead)}: de-energised), for a whole cycle; placed after the last sample that departs ` +
      'from its value one cycle later. The next fault (a reclose onto it, a second fault) is looked for after it; ' +
      'a healthy phase of the faulted set passing its onset before the clearing makes the fault evolve.',
    'Not decided: a fault already under way in the reference cycle; with voltages only, a close three-phase fault ' +
      'from a de-energisation (both leave all three voltages near nothing) and a reclose onto a fault after the ' +
      'line voltages went dead; a load step or an inrush above the current onset (no harmonic restraint); stretches ' +
      'sampled too slowly for a cycle; the direction of 3I0 in a compensated system (the circuit named is the one ' +
      'whose 3I0 changed most).',
  ];
}
