// Symmetrical components of a three-phase set: a = 1∠120°, magnitudes as RMS (those of the
// phase phasors given), X0 = (A + B + C)/3, X1 = (A + aB + a²C)/3, X2 = (A + a²B + aC)/3.
import { add, isFiniteComplex, magnitude, multiply, polar, scale } from './complex.js';

export const kOperatorA = polar(1, 120);
export const kOperatorA2 = polar(1, 240);
export const kConvention = 'a = 1∠120°, phase order A-B-C, magnitudes as RMS; ' +
  'X0 = (A+B+C)/3, X1 = (A+aB+a²C)/3, X2 = (A+a²B+aC)/3';

// {zero, positive, negative, residual}: the components and 3X0 (= A + B + C, what a neutral
// carries); null unless all three phasors are known.
export function sequenceComponents(a, b, c) {
  if (![a, b, c].every(isFiniteComplex)) return null;
  const residual = add(a, b, c);
  return {
    zero: scale(residual, 1 / 3),
    positive: scale(add(a, multiply(kOperatorA, b), multiply(kOperatorA2, c)), 1 / 3),
    negative: scale(add(a, multiply(kOperatorA2, b), multiply(kOperatorA, c)), 1 / 3),
    residual,
  };
}

// {negative, zero}: |X2|/|X1| and |X0|/|X1|; NaN when the positive sequence is nothing (below
// a part in 10^9 of the components, which rounding leaves of a pure zero or negative sequence).
export function sequenceRatios(components) {
  if (!components) return { negative: NaN, zero: NaN };
  const positive = magnitude(components.positive);
  const negative = magnitude(components.negative), zero = magnitude(components.zero);
  if (!(positive > 1e-9 * (positive + negative + zero))) return { negative: NaN, zero: NaN };
  return { negative: negative / positive, zero: zero / positive };
}
