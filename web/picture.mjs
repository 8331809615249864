// Pictures for the browser test: PNG files read without a library (8-bit RGB or RGBA, not
// interlaced: what Chromium and our own writer make) and a tolerant comparison of two frames.
import fs from 'node:fs';
import zlib from 'node:zlib';

export function readPng(file) {
  const b = fs.readFileSync(file);
  let at = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (at < b.length) {
    const length = b.readUInt32BE(at), type = b.toString('latin1', at + 4, at + 8), data = b.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const depth = data[8], colour = data[9], interlace = data[12];
      channels = { 2: 3, 6: 4 }[colour];
      if (depth !== 8 || !channels || interlace) throw new Error(`${file}: not an 8-bit RGB(A) PNG`);
    } else if (type === 'IDAT') idat.push(data);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat)), stride = width * channels;
  const rgb = new Uint8Array(width * height * 3), prev = new Uint8Array(stride), line = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, up = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = up;
      else if (filter === 3) p = (a + up) >> 1;
      else if (filter === 4) {
        const e = a + up - c, pa = Math.abs(e - a), pb = Math.abs(e - up), pc = Math.abs(e - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
      }
      line[i] = (src[i] + p) & 255;
    }
    for (let x = 0; x < width; ++x) for (let k = 0; k < 3; ++k) rgb[(y * width + x) * 3 + k] = line[x * channels + k];
    prev.set(line);
  }
  return { width, height, rgb };
}

// Mean colour of each cell of a `cols` x `rows` grid.
function cells(image, cols, rows) {
  const out = new Float64Array(cols * rows * 3), counts = new Float64Array(cols * rows);
  for (let y = 0; y < image.height; ++y) {
    const r = Math.min(rows - 1, Math.floor((y * rows) / image.height));
    for (let x = 0; x < image.width; ++x) {
      const c = r * cols + Math.min(cols - 1, Math.floor((x * cols) / image.width)), i = (y * image.width + x) * 3;
      for (let k = 0; k < 3; ++k) out[c * 3 + k] += image.rgb[i + k];
      counts[c]++;
    }
  }
  for (let c = 0; c < counts.length; ++c) for (let k = 0; k < 3; ++k) out[c * 3 + k] /= counts[c] || 1;
  return out;
}

// Compares two frames of one size, cell by cell on a coarse grid (a cell of about 20 px averages away
// a software rasteriser's edges and a particle or two), within the rows `top`..`bottom` (fractions
// of the height from the top: the world between the HUD and the banner). Returns the share of cells
// whose colours differ by more than `tolerance` (the largest channel difference, 0-255).
export function compareFrames(a, b, { top = 0, bottom = 1, cols = 27, rows = 48, tolerance = 20 } = {}) {
  if (a.width !== b.width || a.height !== b.height)
    return { differing: 1, why: `sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}` };
  const ca = cells(a, cols, rows), cb = cells(b, cols, rows);
  let differing = 0, total = 0;
  for (let r = Math.floor(top * rows); r < Math.ceil(bottom * rows); ++r)
    for (let c = 0; c < cols; ++c, ++total) {
      const i = (r * cols + c) * 3;
      const d = Math.max(Math.abs(ca[i] - cb[i]), Math.abs(ca[i + 1] - cb[i + 1]), Math.abs(ca[i + 2] - cb[i + 2]));
      if (d > tolerance) differing++;
    }
  return { differing: differing / total };
}
