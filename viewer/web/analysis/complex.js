// Complex numbers as {re, im} for phasors: sums, products, polar form in degrees.

export const kDegree = Math.PI / 180;

export function complex(re, im) {
  return { re, im };
}

export function polar(magnitude, degrees) {
  return { re: magnitude * Math.cos(degrees * kDegree), im: magnitude * Math.sin(degrees * kDegree) };
}

export function add(...terms) {
  let re = 0, im = 0;
  for (const z of terms) { re += z.re; im += z.im; }
  return { re, im };
}

export function multiply(z, w) {
  return { re: z.re * w.re - z.im * w.im, im: z.re * w.im + z.im * w.re };
}

export function scale(z, factor) {
  return { re: z.re * factor, im: z.im * factor };
}

export function magnitude(z) {
  return Math.hypot(z.re, z.im);
}

// In degrees, (-180, 180].
export function angle(z) {
  const degrees = Math.atan2(z.im, z.re) / kDegree;
  return degrees === -180 ? 180 : degrees;
}

export function isFiniteComplex(z) {
  return !!z && Number.isFinite(z.re) && Number.isFinite(z.im);
}
