// perfect-freehand recomputing its whole outline per pen sample, as a live stroke
// drawn with it does: for a stroke of n samples, getStroke over the first k samples
// for k = 1..n (the last call with `last: true`). Reads the samples written by
// `live_stroke_cpu_per_sample --export_samples=FILE` and prints the cost per sample at
// 250, 1,000 and 4,000 samples (median of the repetitions). See README.md here.
//
//   node perfect_freehand_per_sample.mjs SAMPLES.json [MODULE_DIR] [REPETITIONS]

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const [, , samplesPath, moduleDir = process.cwd(), repsArg = '5'] = process.argv;
if (!samplesPath) {
  console.error('usage: node perfect_freehand_per_sample.mjs SAMPLES.json [MODULE_DIR] [REPS]');
  process.exit(1);
}
const require = createRequire(path.join(path.resolve(moduleDir), 'package.json'));
const { getStroke } = require('perfect-freehand');

const { size, points } = JSON.parse(readFileSync(samplesPath, 'utf8'));
const options = {
  size,
  thinning: 0.5,
  smoothing: 0.5,
  streamline: 0.5,
  simulatePressure: false,
};

let sink = 0;
function strokePerSample(n) {
  const input = points.slice(0, n);
  const start = process.hrtime.bigint();
  for (let k = 1; k <= n; ++k) {
    const outline = getStroke(input.slice(0, k), { ...options, last: k === n });
    sink += outline.length;
  }
  return Number(process.hrtime.bigint() - start) / 1e3 / n;  // µs per sample
}

const reps = Number(repsArg);
for (const n of [250, 1000, 4000]) {
  if (n > points.length) continue;
  strokePerSample(n);  // warm-up
  const times = [];
  // Short strokes are repeated more often, so each length runs for a similar time.
  const runs = Math.max(reps, Math.round((reps * 4000) / n / 4));
  for (let r = 0; r < runs; ++r) times.push(strokePerSample(n));
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  console.log(`perfect-freehand samples:${n} per_sample_us=${median.toFixed(2)} ` +
              `(min ${times[0].toFixed(2)}, max ${times[times.length - 1].toFixed(2)})`);
}
if (sink < 0) console.log(sink);
