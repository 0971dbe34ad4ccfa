// The export buttons: the drawn waveform with the analysis figures as PNG or SVG, its shown
// samples as CSV, each named after the recording.
import { exportHeading, exportName } from '../analysis/recording_text.js';
import { exportCsv, exportPng, exportSvg } from './export.js';
import { state } from './state.js';

const heading = () => exportHeading(state.data, state.channels.startTime);
const name = (extension) => exportName(state.data.file, extension);
const figures = () => [...state.analysis.exportFigures(), ...(state.location?.exportFigures() ?? [])];

export function pngExport() {
  if (!state.data) return;
  exportPng(state.view, state.background, state.ink, name('png'), heading(), figures());
}

export function svgExport() {
  if (!state.data) return;
  const grid = state.session.gridLineVisible !== 0;
  exportSvg(state.view, state.background, state.ink, grid, name('svg'), heading(), figures());
}

export function csvExport() {
  if (state.data) exportCsv(state.view, name('csv'));
}
