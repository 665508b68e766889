// The page's compositor for wire version 3. It keeps what the server's updates say the display
// holds (the console's cells, the panels bottom first with their operations, the fonts and
// glyphs at the session's scale) and composes the frame from it into an ImageData exactly as
// the server's Renderer composes a frame at a scale: every edge at floor(v * s + 0.5), the
// console cells, then each panel's border, title bar and client area with its boxes and texts
// replayed in order, glyph coverage blended with the Renderer's integer rounding. Only the
// regions an update touched are composed again (gathered in 32-pixel tiles), from the topmost
// panel that holds a region whole and the last operation that covers it, and only they are
// put on the canvas; console cells are blended once per character and colours. The layout of
// an update is in docs/server.md ("Wire version 3").
'use strict';

(function () {
  const W1 = 1600;
  const H1 = 814;
  const GRID_TOP = 22;
  const CELL_W = 8;
  const CELL_H = 12;
  const ROWS = 66; // console rows the frame shows
  const COLUMNS = 200;
  const TITLE_H = 20;
  const MAX_TEXT_WIDTH = 1 << 24;
  const UNDERLINE = 4;
  const STRIKE_OUT = 8;
  // Operations are indexed by rows of 32 canvas pixels.
  const TILE_SHIFT = 5;
  // Changed rectangles are merged with one of this many regions before them, when their union
  // is at most 5/4 of the two and this many pixels more.
  const MERGE_BACK = 8;
  const MERGE_SLACK = 2048;
  // A region of this many pixels takes in any changed rectangle it holds.
  const LARGE = 65536;
  // What one putImageData costs beyond its pixels, in pixels (about 4 us at 0.8 ns a pixel).
  const PUT_PIXELS = 5000;
  // The console keeps an image of its own up to this many frame pixels (scale 2).
  const CONSOLE_IMAGE_PIXELS = 3200 * 1628;
  // Console cells blended for their colours, kept until there are this many.
  const MAX_CELL_TILES = 4096;
  const PALETTE = [
    [0, 0, 0], [0, 0, 128], [0, 128, 0], [0, 128, 128], [128, 0, 0], [128, 0, 128],
    [128, 128, 0], [192, 192, 192], [128, 128, 128], [0, 0, 255], [0, 255, 0], [0, 255, 255],
    [255, 0, 0], [255, 0, 255], [255, 255, 0], [255, 255, 255],
  ].map(([r, g, b]) => pack(r, g, b));
  const WHITE = pack(255, 255, 255);
  const BLACK = pack(0, 0, 0);
  const TITLE = pack(0, 0, 128);
  const FACE = pack(240, 240, 240);

  // Pixels are little-endian RGBA words, alpha always 255.
  function pack(r, g, b) {
    return ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0;
  }
  // The Renderer's blend: each channel b + ((f - b) * a + 127) / 255, the division truncated.
  function blend(f, u, a) {
    const ur = u & 255;
    const ug = (u >>> 8) & 255;
    const ub = (u >>> 16) & 255;
    const r = ur + ((((f & 255) - ur) * a + 127) / 255 | 0);
    const g = ug + (((((f >>> 8) & 255) - ug) * a + 127) / 255 | 0);
    const b = ub + (((((f >>> 16) & 255) - ub) * a + 127) / 255 | 0);
    return ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0;
  }

  function edgeAt(v, s) {
    const e = Math.floor(v * s + 0.5);
    return e > 1 << 30 ? 1 << 30 : e < -(1 << 30) ? -(1 << 30) : e;
  }
  function rect(x, y, w, h) {
    return { x, y, w, h };
  }
  const EMPTY = rect(0, 0, 0, 0);
  const NONE = [];
  function isEmpty(r) {
    return r.w <= 0 || r.h <= 0;
  }
  function intersect(a, b) {
    const x0 = Math.max(a.x, b.x);
    const y0 = Math.max(a.y, b.y);
    const x1 = Math.min(a.x + a.w, b.x + b.w);
    const y1 = Math.min(a.y + a.h, b.y + b.h);
    return x1 <= x0 || y1 <= y0 ? EMPTY : rect(x0, y0, x1 - x0, y1 - y0);
  }

  class Reader {
    constructor(buffer, offset, end) {
      this.view = new DataView(buffer);
      this.bytes = new Uint8Array(buffer);
      this.at = offset;
      this.end = end;
    }
    u8() { const v = this.view.getUint8(this.at); this.at += 1; return v; }
    u16() { const v = this.view.getUint16(this.at, true); this.at += 2; return v; }
    u32() { const v = this.view.getUint32(this.at, true); this.at += 4; return v; }
    i32() { const v = this.view.getInt32(this.at, true); this.at += 4; return v; }
    f64() { const v = this.view.getFloat64(this.at, true); this.at += 8; return v; }
    rgb() { const r = this.u8(); const g = this.u8(); return pack(r, g, this.u8()); }
    take(n) {
      if (this.at + n > this.end) throw new Error('record overruns');
      const v = this.bytes.subarray(this.at, this.at + n);
      this.at += n;
      return v;
    }
    text() { return this.take(this.u32()); }
    // LEB128, and signed values zigzagged into it.
    varint() {
      let v = 0;
      let scale = 1;
      for (;;) {
        if (this.at >= this.end) throw new Error('record overruns');
        const b = this.bytes[this.at];
        this.at += 1;
        v += (b & 0x7f) * scale;
        if (b < 0x80) return v;
        scale *= 128;
      }
    }
    signed() {
      const v = this.varint();
      return v % 2 ? -(v + 1) / 2 : v / 2;
    }
  }

  class Compositor {
    constructor(canvas) {
      // The page's compositor, for checks from outside (the browser tests).
      Compositor.last = this;
      this.canvas = canvas;
      this.ctx = canvas.getContext('2d', { alpha: false });
      this.clear();
      this.fallbacks = 0; // regions that came as PNG rectangles (none so far)
      this.lastMs = 0; // the page's own time for the last update, the text layer's included
      this.composeMs = 0; // of which reading it and composing the canvas
    }

    clear() {
      this.s = 1;
      this.width = 0;
      this.height = 0;
      this.image = null;
      this.px = null;
      this.consoleImage = null;
      this.consoleStale = true;
      this.consoleRuns = [];
      this.rows = 0;
      this.columns = 0;
      this.cells = new Uint8Array(ROWS * COLUMNS * 2);
      // Per cell, the Windows-1252 letter it shows as '?' (0: none), for the text layer.
      this.cellText = new Uint8Array(ROWS * COLUMNS);
      // The screen's title (Windows-1252 bytes) as the server names it; null: not said.
      this.title = null;
      this.consoleGlyphs = new Map();
      this.cellTiles = 0;
      this.fonts = [];
      this.panels = [];
      this.dirty = [];
      this.whole = false;
    }

    edge(v) {
      return edgeAt(v, this.s);
    }
    scaled(r) {
      const x0 = this.edge(r.x);
      const y0 = this.edge(r.y);
      return rect(x0, y0, this.edge(r.x + r.w) - x0, this.edge(r.y + r.h) - y0);
    }
    // A scaled line of a 1-pixel scale-1 strip: never thinner than a pixel.
    line(r) {
      const q = this.scaled(r);
      return rect(q.x, q.y, Math.max(q.w, 1), Math.max(q.h, 1));
    }

    setScale(s, width, height) {
      this.s = s;
      this.width = width;
      this.height = height;
      this.canvas.width = width;
      this.canvas.height = height;
      this.image = this.ctx.createImageData(width, height);
      this.px = new Uint32Array(this.image.data.buffer);
      // The console as its cells paint it, kept so that what a panel uncovers is copied, not
      // drawn again (not kept for the largest frames, where it would cost too much memory).
      this.consoleImage = width * height <= CONSOLE_IMAGE_PIXELS ? new Uint32Array(width * height) : null;
      this.consoleStale = true;
      this.consoleRuns = [];
      this.colEdge = [];
      for (let c = 0; c <= COLUMNS; c += 1) this.colEdge.push(this.edge(CELL_W * c));
      this.rowEdge = [];
      for (let r = 0; r <= ROWS; r += 1) this.rowEdge.push(this.edge(GRID_TOP + CELL_H * r));
      this.whole = true;
    }

    // Applies one update (an ArrayBuffer past any deflating) and composes what it changed.
    apply(buffer) {
      const started = performance.now();
      const bytes = new Uint8Array(buffer);
      if (bytes.length < 4 || bytes[0] !== 0x56 || bytes[1] !== 0x33 || bytes[2] !== 2) return;
      if (bytes[3] & 1) this.clear();
      const r = new Reader(buffer, 4, bytes.length);
      while (r.at + 5 <= bytes.length) {
        const tag = r.u8();
        const length = r.u32();
        const end = r.at + length;
        if (end > bytes.length) break;
        r.end = end;
        this.record(tag, r, end);
        r.at = end;
      }
      this.compose();
      this.composeMs = performance.now() - started;
      if (this.onUpdate) this.onUpdate(this);
      this.lastMs = performance.now() - started;
    }

    record(tag, r, end) {
      if (tag === 1) {
        const s = r.f64();
        const w = r.u16();
        this.setScale(s, w, r.u16());
      } else if (tag === 2) {
        this.rows = r.u16();
        this.columns = r.u16();
        this.whole = true;
        this.consoleStale = true;
      } else if (tag === 3) {
        const row = r.u16();
        const col = r.u16();
        const n = (end - r.at) >> 1;
        if (row < 1 || row > ROWS || col < 1 || col - 1 + n > COLUMNS) return;
        const at = ((row - 1) * COLUMNS + col - 1) * 2;
        const run = r.take(2 * n);
        // A screen rewritten whole mostly writes cells as they were: only runs of cells that
        // differ are composed again.
        const cells = this.cells;
        let from = -1;
        for (let i = 0; i < n; i += 1) {
          const k = at + 2 * i;
          const differs = cells[k] !== run[2 * i] || cells[k + 1] !== run[2 * i + 1];
          if (differs && from < 0) from = i;
          if (!differs && from >= 0) {
            this.markCells(row, col + from, i - from);
            from = -1;
          }
        }
        if (from >= 0) this.markCells(row, col + from, n - from);
        cells.set(run, at);
        this.cellText.fill(0, at >> 1, (at >> 1) + n);
      } else if (tag === 4) {
        const ch = r.u8();
        const cw = r.u16();
        const chh = r.u16();
        const white = r.u8() === 1;
        const mask = white ? null : r.take(cw * chh);
        // A glyph with no ink (a blank) paints its cell in the background colour alone.
        this.consoleGlyphs.set(ch + cw * 256 + chh * 256 * 4096,
          { white, blank: mask !== null && mask.every((a) => a === 0), mask });
      } else if (tag === 5) {
        const id = r.u16();
        const style = r.u8();
        const f = { style, glyphs: new Array(256) };
        for (const k of ['ascent', 'cellHeight', 'underlineTop', 'underlineThickness',
          'strikeTop', 'strikeThickness', 'scaledCellHeight']) f[k] = r.i32();
        this.fonts[id] = f;
      } else if (tag === 6) {
        const font = this.fonts[r.u16()];
        const byte = r.u8();
        const advance = r.i32();
        const left = r.i32();
        const top = r.i32();
        const w = r.u16();
        const h = r.u16();
        // (Every field set at once, so that all glyphs share one shape.)
        const g = {
          advance, left, top, w, h, cov: r.take(w * h),
          blendFg: 0, blendBg: 0, blend: null, blends: null,
        };
        if (font) font.glyphs[byte] = g;
      } else if (tag === 7) {
        this.restack(r);
      } else if (tag === 8) {
        this.takeOps(r);
      } else if (tag === 9) {
        this.title = r.text();
      } else if (tag === 10) {
        const row = r.u16();
        const col = r.u16();
        const n = end - r.at;
        if (row < 1 || row > ROWS || col < 1 || col - 1 + n > COLUMNS) return;
        this.cellText.set(r.take(n), (row - 1) * COLUMNS + col - 1);
      }
    }

    markCells(row, col, n) {
      const x0 = this.colEdge[col - 1];
      const y0 = this.rowEdge[row - 1];
      const r = rect(x0, y0, this.colEdge[col - 1 + n] - x0, this.rowEdge[row] - y0);
      this.dirty.push(r);
      if (this.consoleImage !== null) this.consoleRuns.push(r);
    }

    outer(p) {
      return rect(p.x, p.y, p.w + 2, p.h + 2 + (p.caption.length ? TITLE_H : 0));
    }

    restack(r) {
      const count = r.u16();
      const next = [];
      for (let i = 0; i < count; i += 1) {
        const p = { handle: r.u32(), x: r.i32(), y: r.i32(), w: r.i32(), h: r.i32() };
        p.titleFont = r.u16();
        p.captionWidth = r.i32();
        p.caption = r.text();
        const old = this.panels.find((o) => o.handle === p.handle);
        const same = old && old.x === p.x && old.y === p.y && old.w === p.w && old.h === p.h &&
          bytesEqual(old.caption, p.caption);
        p.ops = same ? old.ops : [];
        if (!same || this.panels[i] !== old) {
          if (old) this.dirty.push(this.scaled(this.outer(old)));
          this.dirty.push(this.scaled(this.outer(p)));
        }
        next.push(p);
      }
      for (const old of this.panels) {
        if (!next.some((p) => p.handle === old.handle)) this.dirty.push(this.scaled(this.outer(old)));
      }
      this.panels = next;
    }

    takeOps(r) {
      const handle = r.u32();
      const held = r.u32();
      const keep = r.take((held + 7) >> 3);
      const p = this.panels.find((o) => o.handle === handle);
      const ops = [];
      // Only what the dropped and the added operations painted is composed again.
      const kept = []; // the held operations' places, of those that stay
      const dropped = [];
      if (p) for (let i = 0; i < held && i < p.ops.length; i += 1) {
        if (keep[i >> 3] & (1 << (i & 7))) {
          ops.push(p.ops[i]);
          kept.push(i);
        } else {
          dropped.push(i);
        }
      }
      const firstAdded = ops.length;
      const added = r.u32();
      // Each operation is written against the one before it; the texts' bytes follow them all.
      let x = 0;
      let y = 0;
      let style = null;
      const texts = [];
      for (let i = 0; i < added; i += 1) {
        const head = r.u8();
        const kind = head & 3;
        if (kind === 1) {
          const op = newOp(kind);
          op.x1 = x + r.signed();
          op.y1 = y + r.signed();
          op.x2 = op.x1 + r.signed();
          op.y2 = op.y1 + r.signed();
          op.outline = r.rgb();
          const filled = r.u8() === 1;
          const fill = r.rgb();
          op.fill = filled ? fill : null;
          x = op.x1;
          y = op.y1;
          ops.push(op);
        } else if (kind === 2) {
          const op = newOp(kind);
          op.x = x + r.signed();
          op.y = y + r.signed();
          if (!(head & 4) || !style) style = { font: r.varint(), fg: r.rgb(), bg: r.rgb() };
          op.font = style.font;
          op.fg = style.fg;
          op.bg = style.bg;
          op.width = head & 8 ? r.signed() : -1;
          x = op.x;
          y = op.y;
          texts.push(op);
          ops.push(op);
        } else {
          break;
        }
      }
      for (const op of texts) {
        op.text = r.take(r.varint());
        if (op.width >= 0) continue;
        // The width the server left out: its glyphs' advances.
        const font = this.fonts[op.font];
        let w = 0;
        if (font) for (let i = 0; i < op.text.length; i += 1) {
          const g = font.glyphs[op.text[i]];
          if (g) w += g.advance;
        }
        op.width = w;
      }
      if (!p) return;
      const same = this.sameAgain(p, p.ops, kept, dropped, ops, firstAdded);
      for (const i of dropped) {
        const op = p.ops[i];
        if (same.has(op)) continue;
        if (!op.box) op.box = this.opBox(p, op);
        if (!isEmpty(op.box)) this.dirty.push(op.box);
      }
      for (let i = firstAdded; i < ops.length; i += 1) {
        const op = ops[i];
        if (same.has(op)) continue;
        if (!op.box) op.box = this.opBox(p, op);
        if (!isEmpty(op.box)) this.dirty.push(op.box);
      }
      p.ops = ops;
    }

    // A list's next page draws many texts again as they were (a country, an allele). Such an
    // added operation, paired in order with a dropped one of the same content, changes no
    // pixel where every operation that paints there is kept or so paired in the same order:
    // that holds when no kept operation after the dropped one paints in its box (kept ones
    // come before the added ones). The other operations' boxes are composed again anyway.
    // Returns the operations (dropped and added) of the pairs that need no composing.
    sameAgain(p, before, kept, dropped, ops, firstAdded) {
      const same = new Set();
      if (dropped.length === 0 || firstAdded === ops.length) return same;
      const byKey = new Map();
      for (const i of dropped) {
        const key = opKey(before[i]);
        let list = byKey.get(key);
        if (!list) byKey.set(key, list = { at: 0, places: [] });
        list.places.push(i);
      }
      let last = -1;
      for (let k = firstAdded; k < ops.length; k += 1) {
        const a = ops[k];
        const list = byKey.get(opKey(a));
        if (!list) continue;
        while (list.at < list.places.length && list.places[list.at] <= last) list.at += 1;
        if (list.at >= list.places.length) continue;
        const i = list.places[list.at];
        const d = before[i];
        if (!d.box) d.box = this.opBox(p, d);
        const b = d.box;
        let covered = false;
        for (let j = kept.length - 1; j >= 0 && kept[j] > i; j -= 1) {
          const o = before[kept[j]];
          if (!o.box) o.box = this.opBox(p, o);
          const q = o.box;
          if (q.x < b.x + b.w && q.y < b.y + b.h && q.x + q.w > b.x && q.y + q.h > b.y) {
            covered = true;
            break;
          }
        }
        if (covered) continue;
        list.at += 1;
        last = i;
        a.box = b;
        same.add(a);
        same.add(d);
      }
      return same;
    }

    // Composes each region that changed, then puts them on the canvas. The changed
    // rectangles (the boxes of the operations dropped and added, the cells that changed) are
    // merged where they overlap or nearly touch, so that a text replaced in place composes as
    // one region and nothing outside the changes is composed again; the regions are put back
    // merged where a put costs more than the pixels between them.
    compose() {
      if (!this.image) return;
      this.refreshConsole();
      const regions = this.whole ? [rect(0, 0, this.width, this.height)] : this.regions();
      if (regions.length === 0) return;
      for (const region of regions) this.composeRegion(region);
      // A put costs about as much as PUT_PIXELS pixels more (measured in Chromium): regions
      // are put together where their union costs less than putting them apart.
      const all = bounds(regions);
      if (all.w * all.h <= all.area + PUT_PIXELS * regions.length) {
        this.ctx.putImageData(this.image, 0, 0, all.x, all.y, all.w, all.h);
      } else {
        const puts = merged(regions.map((r) => rect(r.x, r.y, r.w, r.h)), 1, PUT_PIXELS, 0);
        for (const r of puts) this.ctx.putImageData(this.image, 0, 0, r.x, r.y, r.w, r.h);
      }
      this.dirty = [];
      this.whole = false;
    }

    composeRegion(region) {
      this.clip = region;
      // What lies under the topmost panel that holds the whole region is not composed: that
      // panel paints every pixel of its outer box.
      let first = this.panels.length - 1;
      while (first >= 0 && !contains(this.outerBox(this.panels[first]), region)) first -= 1;
      if (first < 0) this.composeConsole();
      for (let i = Math.max(first, 0); i < this.panels.length; i += 1) this.composePanel(this.panels[i]);
    }

    // The frame composed whole from what the compositor holds, into new pixels (the canvas and
    // the frame kept as they are): a check that composing only what changed gives this frame.
    composedWhole() {
      if (!this.image) return null;
      const px = this.px;
      this.px = new Uint32Array(px.length);
      try {
        this.composeRegion(rect(0, 0, this.width, this.height));
        return this.px;
      } finally {
        this.px = px;
      }
    }

    // The changed rectangles inside the frame, merged where their union is at most 5/4 of what
    // they cover.
    regions() {
      const W = this.width;
      const H = this.height;
      const list = [];
      for (const d of this.dirty) {
        const x0 = Math.max(d.x, 0);
        const y0 = Math.max(d.y, 0);
        const x1 = Math.min(d.x + d.w, W);
        const y1 = Math.min(d.y + d.h, H);
        if (x1 > x0 && y1 > y0) list.push(rect(x0, y0, x1 - x0, y1 - y0));
      }
      const out = merged(list, 5 / 4, MERGE_SLACK, LARGE);
      // Regions that overlap or nearly fill the box around them are composed as that box.
      const all = bounds(out);
      if (out.length > 1 && all.area * 10 >= all.w * all.h * 7) return [rect(all.x, all.y, all.w, all.h)];
      return out;
    }

    // A panel's client area on the frame, kept as its outer box is.
    clientBox(p) {
      if (p.clientAt !== this.s) {
        p.clientAt = this.s;
        p.clientScaled = this.clientOf(p, rect(0, 0, this.width, this.height));
      }
      return p.clientScaled;
    }

    // A panel's outer box on the frame, kept until the panels or the scale change.
    outerBox(p) {
      if (p.outerAt !== this.s) {
        p.outerAt = this.s;
        p.outerScaled = this.scaled(this.outer(p));
      }
      return p.outerScaled;
    }

    fill(r, colour) {
      const c = this.clip;
      const x0 = Math.max(r.x, c.x);
      const y0 = Math.max(r.y, c.y);
      const x1 = Math.min(r.x + r.w, c.x + c.w);
      const y1 = Math.min(r.y + r.h, c.y + c.h);
      if (x1 <= x0 || y1 <= y0) return;
      const px = this.px;
      const W = this.width;
      for (let y = y0; y < y1; y += 1) px.fill(colour, y * W + x0, y * W + x1);
    }

    // Fills what of r lies outside hole (a part of r, or empty).
    fillAround(r, hole, colour) {
      if (isEmpty(hole)) {
        this.fill(r, colour);
        return;
      }
      this.fill(rect(r.x, r.y, r.w, hole.y - r.y), colour);
      this.fill(rect(r.x, hole.y + hole.h, r.w, r.y + r.h - hole.y - hole.h), colour);
      this.fill(rect(r.x, hole.y, hole.x - r.x, hole.h), colour);
      this.fill(rect(hole.x + hole.w, hole.y, r.x + r.w - hole.x - hole.w, hole.h), colour);
    }

    // A console cell's pixels for one glyph and colour pair, blended once and kept.
    cellTile(glyph, colours, n) {
      let tiles = glyph.tiles;
      if (!tiles) tiles = glyph.tiles = new Map();
      let tile = tiles.get(colours);
      if (tile) return tile;
      if (this.cellTiles >= MAX_CELL_TILES) {
        for (const g of this.consoleGlyphs.values()) g.tiles = null;
        this.cellTiles = 0;
        tiles = glyph.tiles = new Map();
      }
      const fg = PALETTE[colours >> 4];
      const bg = PALETTE[colours & 15];
      const mask = glyph.mask;
      tile = new Uint32Array(n);
      for (let i = 0; i < n; i += 1) {
        const a = mask[i];
        tile[i] = a === 0 ? bg : a === 255 ? fg : blend(fg, bg, a);
      }
      tiles.set(colours, tile);
      this.cellTiles += 1;
      return tile;
    }

    // The console in the region: copied from the console's own image where there is one,
    // else drawn from its cells (those a panel wholly covers left out).
    composeConsole() {
      const c = this.clip;
      const con = this.consoleImage;
      if (con !== null) {
        const px = this.px;
        const W = this.width;
        for (let y = c.y; y < c.y + c.h; y += 1) {
          const at = y * W + c.x;
          px.set(con.subarray(at, at + c.w), at);
        }
        return;
      }
      const cx1 = c.x + c.w;
      const cy1 = c.y + c.h;
      const covers = [];
      for (const p of this.panels) {
        const o = this.outerBox(p);
        if (o.x < cx1 && o.y < cy1 && o.x + o.w > c.x && o.y + o.h > c.y) covers.push(o);
      }
      this.paintConsole(this.px, c, covers);
    }

    // Brings the console's image up to its cells: those that changed, or all of them.
    refreshConsole() {
      const con = this.consoleImage;
      if (con === null) return;
      if (this.consoleStale) {
        this.paintConsole(con, rect(0, 0, this.width, this.height), NONE);
      } else {
        for (const r of this.consoleRuns) this.paintConsole(con, r, NONE);
      }
      this.consoleStale = false;
      this.consoleRuns = [];
    }

    // Paints the console's cells inside c into px (the frame or the console's image), and the
    // white strip above them; cells one of covers wholly holds are left out.
    paintConsole(px, c, covers) {
      const cx1 = c.x + c.w;
      const cy1 = c.y + c.h;
      const W = this.width;
      const top = Math.min(this.edge(GRID_TOP), cy1);
      for (let y = Math.max(c.y, 0); y < top; y += 1) px.fill(WHITE, y * W + c.x, y * W + cx1);
      const rowEdge = this.rowEdge;
      const colEdge = this.colEdge;
      const firstCol = lastBelow(colEdge, c.x) + 1;
      for (let row = Math.max(lastBelow(rowEdge, c.y) + 1, 1); row <= ROWS; row += 1) {
        const y0 = rowEdge[row - 1];
        const y1 = rowEdge[row];
        const ch = y1 - y0;
        if (y0 >= cy1) break;
        if (ch <= 0) continue;
        const ys = Math.max(y0, c.y);
        const ye = Math.min(y1, cy1, this.height);
        const rowCovers = covers.filter((o) => o.y <= y0 && o.y + o.h >= y1);
        // The row's cells in the region as segments: a run of cells of one colour (white,
        // or a blank's background) is one fill.
        const seg = this.consoleSegments();
        let n = 0;
        for (let col = Math.max(firstCol, 1); col <= COLUMNS; col += 1) {
          const x0 = colEdge[col - 1];
          const x1 = colEdge[col];
          const cw = x1 - x0;
          if (x0 >= cx1) break;
          if (cw <= 0) continue;
          let hidden = false;
          for (let k = 0; k < rowCovers.length; k += 1) {
            const o = rowCovers[k];
            if (o.x <= x0 && o.x + o.w >= x1) { hidden = true; break; }
          }
          if (hidden) continue;
          let tile = null;
          let colour = WHITE;
          if (row <= this.rows && col <= this.columns) {
            const at = ((row - 1) * COLUMNS + col - 1) * 2;
            const glyph = this.consoleGlyphs.get(this.cells[at] + cw * 256 + ch * 256 * 4096);
            if (glyph && !glyph.white) {
              if (glyph.blank) colour = PALETTE[this.cells[at + 1] & 15];
              else tile = this.cellTile(glyph, this.cells[at + 1], cw * ch);
            }
          }
          const xs = Math.max(x0, c.x);
          const xe = Math.min(x1, cx1);
          if (tile === null && n > 0 && seg.tile[n - 1] === null && seg.colour[n - 1] === colour &&
              seg.xe[n - 1] === xs) {
            seg.xe[n - 1] = xe;
            continue;
          }
          seg.xs[n] = xs;
          seg.xe[n] = xe;
          seg.tile[n] = tile;
          seg.colour[n] = colour;
          seg.skip[n] = xs - x0;
          seg.cw[n] = cw;
          n += 1;
        }
        for (let y = ys; y < ye; y += 1) {
          const line = y * W;
          const dy = y - y0;
          for (let k = 0; k < n; k += 1) {
            const tile = seg.tile[k];
            if (tile === null) {
              px.fill(seg.colour[k], line + seg.xs[k], line + seg.xe[k]);
              continue;
            }
            let m = dy * seg.cw[k] + seg.skip[k];
            const end = line + seg.xe[k];
            for (let x = line + seg.xs[k]; x < end; x += 1) px[x] = tile[m++];
          }
        }
      }
    }

    // The segments a console row is composed from (reused).
    consoleSegments() {
      if (!this.seg) {
        this.seg = {
          xs: new Int32Array(COLUMNS), xe: new Int32Array(COLUMNS), colour: new Uint32Array(COLUMNS),
          skip: new Int32Array(COLUMNS), cw: new Int32Array(COLUMNS), tile: new Array(COLUMNS).fill(null),
        };
      }
      return this.seg;
    }

    // The panel's client area on the frame (the part its border leaves), inside region.
    clientOf(p, region) {
      const outer = this.outer(p);
      const o = this.scaled(outer);
      const area = intersect(intersect(o, rect(0, 0, this.width, this.height)), region);
      const ix0 = Math.max(this.edge(outer.x + 1), o.x + 1);
      const iy0 = Math.max(this.edge(outer.y + 1), o.y + 1);
      const ix1 = Math.min(this.edge(outer.x + outer.w - 1), o.x + o.w - 1);
      const iy1 = Math.min(this.edge(outer.y + outer.h - 1), o.y + o.h - 1);
      const inner = intersect(area, rect(ix0, iy0, ix1 - ix0, iy1 - iy0));
      const top = p.y + 1 + (p.caption.length ? TITLE_H : 0);
      return intersect(inner, this.scaled(rect(p.x + 1, top, p.w, p.h)));
    }

    // The frame pixels an operation paints (before other operations cover them).
    opBox(p, op) {
      const client = this.clientBox(p);
      const left = p.x + 1;
      const top = p.y + 1 + (p.caption.length ? TITLE_H : 0);
      const box = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
      if (op.kind === 2) {
        const font = this.fonts[op.font];
        if (font) this.text(client, left + op.x, top + op.y, font, op.text, 0, 0, op.width, box);
      } else {
        const r = rect(left + op.x1, top + op.y1, op.x2 - op.x1, op.y2 - op.y1);
        if (op.fill !== null) {
          grow(box, intersect(client, this.scaled(rect(r.x + 1, r.y + 1, r.w - 2, r.h - 2))));
        }
        grow(box, intersect(client, this.line(rect(r.x, r.y, r.w, 1))));
        grow(box, intersect(client, this.line(rect(r.x, r.y + r.h - 1, r.w, 1))));
        grow(box, intersect(client, this.line(rect(r.x, r.y, 1, r.h))));
        grow(box, intersect(client, this.line(rect(r.x + r.w - 1, r.y, 1, r.h))));
      }
      return box.x1 > box.x0 ? rect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0) : EMPTY;
    }

    // opaqueOf(p, op), kept on the operation.
    opaque(p, op) {
      if (op.opaque === undefined) op.opaque = this.opaqueOf(p, op);
      return op.opaque;
    }

    // The part of the frame an operation paints in one colour (a box's fill, a text's
    // background), within its panel's client area; null: none.
    opaqueOf(p, op) {
      const client = this.clientBox(p);
      const left = p.x + 1;
      const top = p.y + 1 + (p.caption.length ? TITLE_H : 0);
      let r = null;
      if (op.kind === 2) {
        const font = this.fonts[op.font];
        if (!font || op.text.length === 0) return null;
        const width = Math.min(Math.max(op.width, 0), MAX_TEXT_WIDTH);
        r = this.scaled(rect(left + op.x, top + op.y, width, font.cellHeight));
      } else if (op.fill !== null) {
        r = this.scaled(rect(left + op.x1 + 1, top + op.y1 + 1, op.x2 - op.x1 - 2, op.y2 - op.y1 - 2));
      }
      if (r === null) return null;
      const q = intersect(client, r);
      return isEmpty(q) ? null : q;
    }

    // The indices, in order, of a panel's operations that paint in the region's rows of tiles:
    // each panel keeps its operations by tile row until they change.
    opsNear(p, region) {
      let index = p.index;
      if (!index || index.ops !== p.ops) {
        index = p.index = { ops: p.ops, rows: new Map() };
        for (let i = 0; i < p.ops.length; i += 1) {
          const op = p.ops[i];
          if (!op.box) op.box = this.opBox(p, op);
          const b = op.box;
          if (isEmpty(b)) continue;
          for (let ty = b.y >> TILE_SHIFT; ty <= (b.y + b.h - 1) >> TILE_SHIFT; ty += 1) {
            let row = index.rows.get(ty);
            if (!row) index.rows.set(ty, row = []);
            row.push(i);
          }
        }
      }
      const ty0 = region.y >> TILE_SHIFT;
      const ty1 = (region.y + region.h - 1) >> TILE_SHIFT;
      if (ty0 === ty1) return index.rows.get(ty0) || NONE;
      // Each row is in order: the rows are merged, an operation in several rows kept once.
      let all = NONE;
      for (let ty = ty0; ty <= ty1; ty += 1) {
        const row = index.rows.get(ty);
        if (!row) continue;
        if (all === NONE) {
          all = row;
          continue;
        }
        const out = [];
        let a = 0;
        let b = 0;
        while (a < all.length || b < row.length) {
          const va = a < all.length ? all[a] : Infinity;
          const vb = b < row.length ? row[b] : Infinity;
          if (va <= vb) {
            out.push(va);
            a += 1;
            if (va === vb) b += 1;
          } else {
            out.push(vb);
            b += 1;
          }
        }
        all = out;
      }
      return all;
    }

    composePanel(p) {
      const outer = this.outer(p);
      const o = this.scaled(outer);
      const clip = this.clip;
      const area = intersect(intersect(o, rect(0, 0, this.width, this.height)), clip);
      if (isEmpty(area)) return;
      // The border is what the title bar and the client area leave of the outer rectangle.
      const ix0 = Math.max(this.edge(outer.x + 1), o.x + 1);
      const iy0 = Math.max(this.edge(outer.y + 1), o.y + 1);
      const ix1 = Math.min(this.edge(outer.x + outer.w - 1), o.x + o.w - 1);
      const iy1 = Math.min(this.edge(outer.y + outer.h - 1), o.y + o.h - 1);
      const inner = intersect(area, rect(ix0, iy0, ix1 - ix0, iy1 - iy0));
      // The border: what the title bar and the client area (which cover inner) leave.
      this.fillAround(area, inner, BLACK);
      const titled = p.caption.length > 0;
      if (titled) {
        const bar = rect(p.x + 1, p.y + 1, p.w, TITLE_H);
        const barArea = intersect(inner, this.scaled(bar));
        this.fill(barArea, TITLE);
        const font = this.fonts[p.titleFont];
        if (font && !isEmpty(barArea)) {
          const textY = Math.max(0, Math.trunc((TITLE_H - font.cellHeight) / 2));
          // The bar holds only its colour, the caption's background: that is not painted again.
          this.text(barArea, bar.x + 4, bar.y + textY, font, p.caption, WHITE, TITLE,
            p.captionWidth, null, true);
        }
      }
      const left = p.x + 1;
      const top = p.y + 1 + (titled ? TITLE_H : 0);
      const client = intersect(inner, this.scaled(rect(left, top, p.w, p.h)));
      if (isEmpty(client)) return;
      const cx1 = clip.x + clip.w;
      const cy1 = clip.y + clip.h;
      // Only the operations that paint in the region's rows of tiles, and of those none under
      // the last one that paints all of the client area in the region solidly.
      const ops = p.ops;
      const near = this.opsNear(p, clip);
      let from = near.length - 1;
      for (; from >= 0; from -= 1) {
        const op = ops[near[from]];
        const o = this.opaque(p, op);
        if (o !== null && contains(o, client)) break;
      }
      // A text paints only its glyphs where its background would change no pixel: where the
      // last operation drawn under it is a box filled in its background colour that holds all
      // of its background here, or where nothing was drawn under it on the face (a list's rows
      // on the list's box). What was drawn is kept by rows of tiles to find that quickly.
      let face = false;
      if (from < 0) {
        from = 0;
        face = true;
        // Under a filled box drawn first, the face shows only around it.
        let k = 0;
        for (; k < near.length; k += 1) {
          const b = ops[near[k]].box;
          if (!(b.x >= cx1 || b.y >= cy1 || b.x + b.w <= clip.x || b.y + b.h <= clip.y)) break;
        }
        const first = k < near.length ? ops[near[k]] : null;
        let hole = EMPTY;
        if (first !== null && first.kind === 1 && first.fill !== null) {
          const o = this.opaque(p, first);
          if (o !== null) hole = intersect(o, client);
        }
        this.fillAround(client, hole, FACE);
      }
      // drawn[ty] holds what was drawn in tile row ty, while its stamp is this panel's turn.
      const drawn = this.drawn || (this.drawn = []);
      const stamps = this.drawnStamps || (this.drawnStamps = []);
      const turn = this.turn = (this.turn || 0) + 1;
      for (let i = from; i < near.length; i += 1) {
        const op = ops[near[i]];
        const b = op.box;
        if (b.x >= cx1 || b.y >= cy1 || b.x + b.w <= clip.x || b.y + b.h <= clip.y) continue;
        const ty0 = b.y >> TILE_SHIFT;
        const ty1 = (b.y + b.h - 1) >> TILE_SHIFT;
        let under = null;
        let underAt = -1;
        for (let ty = Math.max(ty0, 0); ty <= ty1; ty += 1) {
          if (stamps[ty] !== turn) continue;
          const list = drawn[ty];
          for (let k = list.length - 1; k >= 0 && list[k].drawnAt > underAt; k -= 1) {
            const q = list[k].box;
            if (q.x < b.x + b.w && q.y < b.y + b.h && q.x + q.w > b.x && q.y + q.h > b.y) {
              under = list[k];
              underAt = under.drawnAt;
              break;
            }
          }
        }
        op.drawnAt = i;
        for (let ty = Math.max(ty0, 0); ty <= ty1; ty += 1) {
          if (stamps[ty] !== turn) {
            stamps[ty] = turn;
            if (drawn[ty]) drawn[ty].length = 0;
            else drawn[ty] = [];
          }
          drawn[ty].push(op);
        }
        if (op.kind === 2) {
          const font = this.fonts[op.font];
          if (!font) continue;
          let onBg = false;
          if (under === null) {
            onBg = face && op.bg === FACE;
          } else if (under.kind === 1 && under.fill === op.bg) {
            const below = this.opaque(p, under);
            const mine = this.opaque(p, op);
            onBg = below !== null && mine !== null && contains(below, intersect(mine, clip));
          }
          this.text(client, left + op.x, top + op.y, font, op.text, op.fg, op.bg, op.width, null, onBg);
          continue;
        }
        const r = rect(left + op.x1, top + op.y1, op.x2 - op.x1, op.y2 - op.y1);
        if (op.fill !== null) {
          this.fill(intersect(client, this.scaled(rect(r.x + 1, r.y + 1, r.w - 2, r.h - 2))), op.fill);
        }
        this.fill(intersect(client, this.line(rect(r.x, r.y, r.w, 1))), op.outline);
        this.fill(intersect(client, this.line(rect(r.x, r.y + r.h - 1, r.w, 1))), op.outline);
        this.fill(intersect(client, this.line(rect(r.x, r.y, 1, r.h))), op.outline);
        this.fill(intersect(client, this.line(rect(r.x + r.w - 1, r.y, 1, r.h))), op.outline);
      }
    }

    // A text laid out at scale 1 from (x, y) with its scale-1 width, each glyph at s times its
    // pen position, as the server's Fonts draws it; only pixels inside clip are painted.
    // With box, nothing is painted: box grows to hold every pixel that would be.
    // With onBg, the pixels under the text's background already hold that colour.
    text(clip, x, y, font, bytes, fg, bg, width, box, onBg) {
      if (bytes.length === 0) return;
      // clip, within the frame.
      const a0 = intersect(clip, rect(0, 0, this.width, this.height));
      width = Math.min(Math.max(width, 0), MAX_TEXT_WIDTH);
      const under = this.scaled(rect(x, y, width, font.cellHeight));
      if (!onBg) this.paintIn(a0, under, bg, box);
      // Glyphs show wherever they reach inside the clip, as at scale 1.
      const area = box ? a0 : intersect(a0, this.clip);
      if (!isEmpty(area)) {
        // The part of the region that holds only the background now: a glyph wholly inside
        // it, right of every glyph drawn before, is its blended pixels as they are.
        const fresh = box ? EMPTY : intersect(under, area);
        const fx0 = fresh.x;
        const fy0 = fresh.y;
        const fx1 = fresh.x + fresh.w;
        const fy1 = fresh.y + fresh.h;
        let drawnTo = -Infinity;
        const px = this.px;
        const W = this.width;
        const s = this.s;
        const ax1 = area.x + area.w;
        const ay1 = area.y + area.h;
        const baseline = this.edge(y + font.ascent);
        const limit = a0.x + a0.w + font.scaledCellHeight;
        const glyphs = font.glyphs;
        let pen = 0;
        for (let i = 0; i < bytes.length; i += 1) {
          const g = glyphs[bytes[i]];
          const at = x + pen;
          pen += g ? g.advance : 0;
          if (at > 1 << 28 || at * s > limit) break;
          if (!g) continue;
          const gx = this.edge(at) + g.left;
          const gy = baseline - g.top;
          const x0 = Math.max(gx, area.x);
          const y0 = Math.max(gy, area.y);
          const x1 = Math.min(gx + g.w, ax1);
          const y1 = Math.min(gy + g.h, ay1);
          if (x1 <= x0 || y1 <= y0) continue;
          if (box) {
            growBy(box, x0, y0, x1, y1);
            continue;
          }
          const cov = g.cov;
          const gw = g.w;
          // Where the glyph lies on its background, its pixels are blended once per colours.
          const onto = blended(g, fg, bg);
          const clear = x0 >= drawnTo && x0 >= fx0 && x1 <= fx1 && y0 >= fy0 && y1 <= fy1;
          if (x1 > drawnTo) drawnTo = x1;
          if (clear) {
            for (let py = y0; py < y1; py += 1) {
              const line = py * W;
              let m = (py - gy) * gw + x0 - gx;
              const end = line + x1;
              for (let px1 = line + x0; px1 < end; px1 += 1) px[px1] = onto[m++];
            }
            continue;
          }
          for (let py = y0; py < y1; py += 1) {
            const line = py * W;
            let m = (py - gy) * gw + x0 - gx;
            for (let px1 = line + x0; px1 < line + x1; px1 += 1, m += 1) {
              const a = cov[m];
              if (a === 0) continue;
              if (a === 255) {
                px[px1] = fg;
                continue;
              }
              const u = px[px1];
              px[px1] = u === bg ? onto[m] : blend(fg, u, a);
            }
          }
        }
      }
      if (font.style & UNDERLINE) {
        this.paintIn(a0, this.line(rect(x, y + font.underlineTop, width, font.underlineThickness)),
          fg, box);
      }
      if (font.style & STRIKE_OUT) {
        this.paintIn(a0, this.line(rect(x, y + font.strikeTop, width, font.strikeThickness)),
          fg, box);
      }
    }

    // Fills r inside within (and the region), or with box, grows box by that part.
    paintIn(within, r, colour, box) {
      const q = intersect(r, within);
      if (isEmpty(q)) return;
      if (box) grow(box, q);
      else this.fill(q, colour);
    }
  }

  // A glyph's coverage blended from bg to fg, kept on the glyph for its last colours and a few
  // more.
  const MAX_BLENDS = 8;
  function blended(g, fg, bg) {
    if (g.blendFg === fg && g.blendBg === bg) return g.blend;
    const key = (fg & 0xffffff) * 16777216 + (bg & 0xffffff);
    let b = g.blends ? g.blends.get(key) : undefined;
    if (!b) {
      const cov = g.cov;
      b = new Uint32Array(cov.length);
      for (let i = 0; i < cov.length; i += 1) b[i] = cov[i] === 255 ? fg : blend(fg, bg, cov[i]);
      if (!g.blends || g.blends.size >= MAX_BLENDS) g.blends = new Map();
      g.blends.set(key, b);
    }
    g.blendFg = fg;
    g.blendBg = bg;
    g.blend = b;
    return b;
  }

  // Rectangles merged: sorted by their top, then left, each is merged into one of the last
  // few rectangles kept when their union is at most `factor` times what the two cover and
  // `slack` pixels more (what a rectangle adds is what lies outside the other, so that a
  // region does not grow over the gaps of a whole list); a kept rectangle of `large` pixels
  // or more (a panel that opened or closed; 0: none) takes in every rectangle it holds.
  function merged(list, factor, slack, large) {
    list.sort((a, b) => a.y - b.y || a.x - b.x);
    const out = [];
    const big = [];
    for (const r of list) {
      let done = false;
      for (let k = 0; k < big.length && !done; k += 1) done = contains(big[k], r);
      for (let k = out.length - 1; !done && k >= 0 && k >= out.length - MERGE_BACK; k -= 1) {
        const m = out[k];
        if (contains(m, r)) {
          done = true;
          break;
        }
        const ux0 = Math.min(m.x, r.x);
        const uy0 = Math.min(m.y, r.y);
        const ux1 = Math.max(m.x + m.w, r.x + r.w);
        const uy1 = Math.max(m.y + m.h, r.y + r.h);
        const ox = Math.min(m.x + m.w, r.x + r.w) - Math.max(m.x, r.x);
        const oy = Math.min(m.y + m.h, r.y + r.h) - Math.max(m.y, r.y);
        const held = m.held + r.w * r.h - (ox > 0 && oy > 0 ? ox * oy : 0);
        if ((ux1 - ux0) * (uy1 - uy0) <= held * factor + slack) {
          m.x = ux0;
          m.y = uy0;
          m.w = ux1 - ux0;
          m.h = uy1 - uy0;
          m.held = held;
          done = true;
        }
      }
      if (!done) {
        r.held = r.w * r.h;
        out.push(r);
        if (large > 0 && r.held >= large) big.push(r);
      }
    }
    return out;
  }

  // The box around rectangles, and the pixels they hold (overlaps counted again).
  function bounds(list) {
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    let area = 0;
    for (const r of list) {
      x0 = Math.min(x0, r.x);
      y0 = Math.min(y0, r.y);
      x1 = Math.max(x1, r.x + r.w);
      y1 = Math.max(y1, r.y + r.h);
      area += r.w * r.h;
    }
    return { x: x0, y: y0, w: x1 - x0, h: y1 - y0, area };
  }

  // The last index whose edge lies at or before v (edges ascend), or -1.
  function lastBelow(edges, v) {
    let lo = -1;
    let hi = edges.length;
    while (hi - lo > 1) {
      const mid = (lo + hi) >> 1;
      if (edges[mid] <= v) lo = mid;
      else hi = mid;
    }
    return lo;
  }

  function contains(o, r) {
    return o.x <= r.x && o.y <= r.y && o.x + o.w >= r.x + r.w && o.y + o.h >= r.y + r.h;
  }
  function grow(box, r) {
    if (r.w > 0 && r.h > 0) growBy(box, r.x, r.y, r.x + r.w, r.y + r.h);
  }
  function growBy(box, x0, y0, x1, y1) {
    if (x0 < box.x0) box.x0 = x0;
    if (y0 < box.y0) box.y0 = y0;
    if (x1 > box.x1) box.x1 = x1;
    if (y1 > box.y1) box.y1 = y1;
  }

  // An operation with every field it will have (a box's and a text's alike), so that all of
  // them share one shape and the loops over them stay fast.
  function newOp(kind) {
    return {
      kind, x: 0, y: 0, x1: 0, y1: 0, x2: 0, y2: 0, outline: 0, fill: null,
      font: 0, fg: 0, bg: 0, width: -1, text: NO_BYTES,
      box: null, opaque: undefined, key: undefined, drawnAt: -1,
    };
  }
  const NO_BYTES = new Uint8Array(0);

  // What an operation draws, as a string: two operations with one key paint the same pixels.
  function opKey(op) {
    if (op.key !== undefined) return op.key;
    let k;
    if (op.kind === 1) {
      k = 'b' + op.x1 + ',' + op.y1 + ',' + op.x2 + ',' + op.y2 + ',' + op.outline + ',' + op.fill;
    } else {
      k = 't' + op.x + ',' + op.y + ',' + op.width + ',' + op.font + ',' + op.fg + ',' + op.bg + ',';
      for (let i = 0; i < op.text.length; i += 1) k += String.fromCharCode(op.text[i]);
    }
    op.key = k;
    return k;
  }

  function bytesEqual(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
    return true;
  }

  // The session's inflater. The records of every deflated update continue one raw deflate
  // stream that a reset update starts afresh; each piece ends with a sync flush whose last
  // four bytes (00 00 FF FF) the server leaves off, and the header says how many bytes it
  // inflates to. Updates are inflated in the order they came.
  const SYNC_TAIL = [0, 0, 0xff, 0xff];
  let stream = null;
  let queue = Promise.resolve();
  function openStream() {
    const ds = new DecompressionStream('deflate-raw');
    const writer = ds.writable.getWriter();
    const reader = ds.readable.getReader();
    let left = new Uint8Array(0);
    return async (piece, length) => {
      // Not awaited: a write settles only once its output is read.
      writer.write(piece).catch(() => {});
      const out = new Uint8Array(length);
      let have = 0;
      while (have < length) {
        if (left.length === 0) {
          const { value, done } = await reader.read();
          if (done) throw new Error('the update stream ended');
          left = value;
        }
        const n = Math.min(left.length, length - have);
        out.set(left.subarray(0, n), have);
        have += n;
        left = left.subarray(n);
      }
      return out;
    };
  }
  // An update as it came: past its header, deflated records are inflated first.
  function inflate(buffer) {
    const bytes = new Uint8Array(buffer);
    if (bytes.length < 8 || !(bytes[3] & 2)) return Promise.resolve(buffer);
    if ((bytes[3] & 1) || !stream) stream = openStream();
    const take = stream;
    const length = new DataView(buffer).getUint32(4, true);
    const piece = new Uint8Array(bytes.length - 8 + SYNC_TAIL.length);
    piece.set(bytes.subarray(8));
    piece.set(SYNC_TAIL, bytes.length - 8);
    const done = queue.then(() => take(piece, length)).then((records) => {
      const out = new Uint8Array(4 + length);
      out.set(bytes.subarray(0, 4));
      out[3] &= ~2;
      out.set(records, 4);
      return out.buffer;
    });
    queue = done.catch(() => {});
    return done;
  }

  // An update starts with "V3"; a version-2 rectangle's first two bytes are its x (< 13142).
  function isUpdate(buffer) {
    const b = new Uint8Array(buffer, 0, Math.min(2, buffer.byteLength));
    return b.length === 2 && b[0] === 0x56 && b[1] === 0x33;
  }

  window.VentraskCompositor = { Compositor, inflate, isUpdate };
})();
