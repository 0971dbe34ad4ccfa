// Reads the library's compact waveform reply: "FRW1", interval, row count, the rows' lengths,
// then each row's values as little-endian float64.

export class FormatError extends Error {}

// {interval, rows: Float64Array[]} from an ArrayBuffer; FormatError when it is not one.
export function decodeWaveform(buffer) {
  const view = new DataView(buffer);
  if (buffer.byteLength < 16) throw new FormatError('the waveform reply is too short');
  const magic = String.fromCharCode(view.getUint8(0), view.getUint8(1), view.getUint8(2), view.getUint8(3));
  if (magic !== 'FRW1') throw new FormatError('the waveform reply is not in the expected form');
  const interval = view.getInt32(4, true);
  const nRows = view.getUint32(8, true);
  let offset = 16;
  if (nRows > (buffer.byteLength - offset) / 4) throw new FormatError('the waveform reply is cut short');
  const counts = [];
  for (let i = 0; i < nRows; i++, offset += 4) counts.push(view.getUint32(offset, true));
  offset = Math.ceil(offset / 8) * 8;
  const rows = [];
  for (const count of counts) {
    if (count > (buffer.byteLength - offset) / 8) throw new FormatError('the waveform reply is cut short');
    // The header pads to a multiple of 8, so each row can be viewed in place.
    rows.push(new Float64Array(buffer, offset, count));
    offset += count * 8;
  }
  return { interval, rows };
}
