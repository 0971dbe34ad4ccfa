// Primary and secondary values of an analogue channel. A recording stores each channel's
// values on one side of its instrument transformer (its P/S flag) and gives the transformer's
// primary and secondary ratings; the values on the other side are those times primary/secondary
// or its inverse. The unit text stays as the recording gives it.

const positive = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;

// detail: the channel's entry of the recording details ({primary, secondary, ps}) or null.
// {stored: 'P' | 'S' | null, toPrimary, toSecondary}: the factors from the file's values to
// primary and to secondary units; 1 for the side stored, null where the ratings are missing,
// zero or not finite (no conversion is guessed), both null without a P/S flag.
export function primaryScale(detail) {
  const stored = detail?.ps === 'P' || detail?.ps === 'S' ? detail.ps : null;
  if (!stored) return { stored, toPrimary: null, toSecondary: null };
  const ratio = positive(detail.primary) && positive(detail.secondary) ? detail.primary / detail.secondary : null;
  if (stored === 'P') return { stored, toPrimary: 1, toSecondary: ratio === null ? null : 1 / ratio };
  return { stored, toPrimary: ratio, toSecondary: 1 };
}

const kSides = { primary: 'toPrimary', secondary: 'toSecondary' };
const kStoredSide = { P: 'primary', S: 'secondary' };

// How a channel is shown when the operator asks for side ('primary' or 'secondary'):
// {factor, side}: side is the one shown, which is the stored one (factor 1) where the recording
// gives no way to the side asked for, and '' where it does not say which side it stores.
export function shownScale(detail, side) {
  const scale = primaryScale(detail);
  const factor = scale[kSides[side]];
  if (factor !== null && factor !== undefined) return { factor, side };
  return { factor: 1, side: kStoredSide[scale.stored] ?? '' };
}

// Whether the switch between the sides means anything: some channel can be shown on both.
export function bothSides(details) {
  return details.some((d) => {
    const scale = primaryScale(d);
    return scale.toPrimary !== null && scale.toSecondary !== null;
  });
}

// The values times factor: the same array for 1, else a new one.
export function scaledValues(values, factor) {
  if (factor === 1) return values;
  const out = new Float64Array(values.length);
  for (let i = 0; i < values.length; i++) out[i] = values[i] * factor;
  return out;
}

// The names of the channels shown on another side than the one asked for (no ratings), for the
// note beside the switch.
export function notOnSide(channels, side) {
  return channels.filter((c) => c.side !== side).map((c) => c.name);
}
