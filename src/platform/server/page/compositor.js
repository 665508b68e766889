// The page's compositor for wire version 3. It keeps what the server's updates say the display
// holds (the console's cells, the panels bottom first with their operations, the fonts and
// glyphs at the session's scale) and composes the frame from it into an ImageData exactly as
// the server's Renderer composes a frame at a scale: every edge at floor(v * s + 0.5), the
// console cells, then each panel's border, title bar and client area with its boxes and texts
// replayed in order, glyph coverage blended with the Renderer's integer rounding. Only the
// regions an update touched are composed again and put on the canvas. The layout of an update
// is in docs/server.md ("Wire version 3").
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
      this.canvas = canvas;
      this.ctx = canvas.getContext('2d', { alpha: false });
      this.clear();
      this.fallbacks = 0; // regions that came as PNG rectangles (none so far)
      this.lastMs = 0; // the page's own time for the last update
    }

    clear() {
      this.s = 1;
      this.width = 0;
      this.height = 0;
      this.image = null;
      this.px = null;
      this.rows = 0;
      this.columns = 0;
      this.cells = new Uint8Array(ROWS * COLUMNS * 2);
      this.consoleGlyphs = new Map();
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
      this.lastMs = performance.now() - started;
      if (this.onUpdate) this.onUpdate(this);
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
      } else if (tag === 3) {
        const row = r.u16();
        const col = r.u16();
        const n = (end - r.at) >> 1;
        if (row < 1 || row > ROWS || col < 1 || col - 1 + n > COLUMNS) return;
        const at = ((row - 1) * COLUMNS + col - 1) * 2;
        this.cells.set(r.take(2 * n), at);
        this.markCells(row, col, n);
      } else if (tag === 4) {
        const ch = r.u8();
        const cw = r.u16();
        const chh = r.u16();
        const white = r.u8() === 1;
        this.consoleGlyphs.set(ch + cw * 256 + chh * 256 * 4096,
          { white, mask: white ? null : r.take(cw * chh) });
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
        const g = { advance: r.i32(), left: r.i32(), top: r.i32() };
        g.w = r.u16();
        g.h = r.u16();
        g.cov = r.take(g.w * g.h);
        if (font) font.glyphs[byte] = g;
      } else if (tag === 7) {
        this.restack(r);
      } else if (tag === 8) {
        this.takeOps(r);
      }
    }

    markCells(row, col, n) {
      const x0 = this.colEdge[col - 1];
      const y0 = this.rowEdge[row - 1];
      this.dirty.push(rect(x0, y0, this.colEdge[col - 1 + n] - x0, this.rowEdge[row] - y0));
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
      const dirty = [];
      if (p) for (let i = 0; i < held && i < p.ops.length; i += 1) {
        if (keep[i >> 3] & (1 << (i & 7))) ops.push(p.ops[i]);
        else dirty.push(p.ops[i]);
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
          const op = { kind, x1: x + r.signed(), y1: y + r.signed() };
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
          const op = { kind, x: x + r.signed(), y: y + r.signed() };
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
      p.ops = ops;
      for (let i = firstAdded; i < ops.length; i += 1) dirty.push(ops[i]);
      for (const op of dirty) {
        if (!op.box) op.box = this.opBox(p, op);
        if (!isEmpty(op.box)) this.dirty.push(op.box);
      }
    }

    // Composes each region that changed, then puts it on the canvas.
    compose() {
      if (!this.image) return;
      const frame = rect(0, 0, this.width, this.height);
      let regions = this.whole ? [frame] : this.dirty.map((d) => intersect(d, frame));
      regions = regions.filter((d) => !isEmpty(d));
      if (regions.length > 48) {
        // Many scattered changes: their one bounding box.
        let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
        for (const d of regions) {
          x0 = Math.min(x0, d.x); y0 = Math.min(y0, d.y);
          x1 = Math.max(x1, d.x + d.w); y1 = Math.max(y1, d.y + d.h);
        }
        regions = [rect(x0, y0, x1 - x0, y1 - y0)];
      }
      for (const region of regions) {
        this.clip = region;
        this.composeConsole();
        for (const p of this.panels) this.composePanel(p);
        this.ctx.putImageData(this.image, 0, 0, region.x, region.y, region.w, region.h);
      }
      this.dirty = [];
      this.whole = false;
    }

    fill(r, colour) {
      const q = intersect(r, this.clip);
      if (isEmpty(q)) return;
      const px = this.px;
      for (let y = q.y; y < q.y + q.h; y += 1) {
        const at = y * this.width;
        px.fill(colour, at + q.x, at + q.x + q.w);
      }
    }

    composeConsole() {
      const c = this.clip;
      this.fill(rect(0, 0, this.width, this.edge(GRID_TOP)), WHITE);
      const px = this.px;
      // Cells a panel wholly covers are not drawn: the panel paints all of its outer box.
      const covers = this.panels.map((p) => this.scaled(this.outer(p)))
        .filter((o) => !isEmpty(intersect(o, c)));
      const covered = (x, y, w, h) => covers.some((o) =>
        o.x <= x && o.y <= y && o.x + o.w >= x + w && o.y + o.h >= y + h);
      for (let row = 1; row <= ROWS; row += 1) {
        const y0 = this.rowEdge[row - 1];
        const ch = this.rowEdge[row] - y0;
        if (ch <= 0 || y0 >= c.y + c.h || y0 + ch <= c.y) continue;
        const ys = Math.max(y0, c.y);
        const ye = Math.min(y0 + ch, c.y + c.h, this.height);
        for (let col = 1; col <= COLUMNS; col += 1) {
          const x0 = this.colEdge[col - 1];
          const cw = this.colEdge[col] - x0;
          if (cw <= 0 || x0 >= c.x + c.w || x0 + cw <= c.x) continue;
          if (covers.length && covered(x0, y0, cw, ch)) continue;
          if (row > this.rows || col > this.columns) {
            this.fill(rect(x0, y0, cw, ch), WHITE);
            continue;
          }
          const at = ((row - 1) * COLUMNS + col - 1) * 2;
          const byte = this.cells[at];
          const colours = this.cells[at + 1];
          const glyph = this.consoleGlyphs.get(byte + cw * 256 + ch * 256 * 4096);
          if (!glyph || glyph.white) {
            this.fill(rect(x0, y0, cw, ch), WHITE);
            continue;
          }
          const fg = PALETTE[colours >> 4];
          const bg = PALETTE[colours & 15];
          const xs = Math.max(x0, c.x);
          const xe = Math.min(x0 + cw, c.x + c.w);
          for (let y = ys; y < ye; y += 1) {
            const m = (y - y0) * cw - x0;
            const line = y * this.width;
            for (let x = xs; x < xe; x += 1) {
              const a = glyph.mask[m + x];
              px[line + x] = a === 0 ? bg : a === 255 ? fg : blend(fg, bg, a);
            }
          }
        }
      }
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
      const client = this.clientOf(p, rect(0, 0, this.width, this.height));
      const left = p.x + 1;
      const top = p.y + 1 + (p.caption.length ? TITLE_H : 0);
      let box = EMPTY;
      const add = (r) => {
        if (isEmpty(r)) return;
        if (isEmpty(box)) { box = r; return; }
        const x0 = Math.min(box.x, r.x);
        const y0 = Math.min(box.y, r.y);
        box = rect(x0, y0, Math.max(box.x + box.w, r.x + r.w) - x0,
          Math.max(box.y + box.h, r.y + r.h) - y0);
      };
      if (op.kind === 2) {
        const font = this.fonts[op.font];
        if (font) this.text(client, left + op.x, top + op.y, font, op.text, 0, 0, op.width, add);
        return box;
      }
      const r = rect(left + op.x1, top + op.y1, op.x2 - op.x1, op.y2 - op.y1);
      if (op.fill !== null) add(intersect(client, this.scaled(rect(r.x + 1, r.y + 1, r.w - 2, r.h - 2))));
      add(intersect(client, this.line(rect(r.x, r.y, r.w, 1))));
      add(intersect(client, this.line(rect(r.x, r.y + r.h - 1, r.w, 1))));
      add(intersect(client, this.line(rect(r.x, r.y, 1, r.h))));
      add(intersect(client, this.line(rect(r.x + r.w - 1, r.y, 1, r.h))));
      return box;
    }

    composePanel(p) {
      const outer = this.outer(p);
      const o = this.scaled(outer);
      const area = intersect(intersect(o, rect(0, 0, this.width, this.height)), this.clip);
      if (isEmpty(area)) return;
      // The border is what the title bar and the client area leave of the outer rectangle.
      const ix0 = Math.max(this.edge(outer.x + 1), o.x + 1);
      const iy0 = Math.max(this.edge(outer.y + 1), o.y + 1);
      const ix1 = Math.min(this.edge(outer.x + outer.w - 1), o.x + o.w - 1);
      const iy1 = Math.min(this.edge(outer.y + outer.h - 1), o.y + o.h - 1);
      const inner = intersect(area, rect(ix0, iy0, ix1 - ix0, iy1 - iy0));
      // The border: what the title bar and the client area (which cover inner) leave.
      if (isEmpty(inner)) {
        this.fill(area, BLACK);
      } else {
        this.fill(rect(area.x, area.y, area.w, inner.y - area.y), BLACK);
        this.fill(rect(area.x, inner.y + inner.h, area.w, area.y + area.h - inner.y - inner.h), BLACK);
        this.fill(rect(area.x, inner.y, inner.x - area.x, inner.h), BLACK);
        this.fill(rect(inner.x + inner.w, inner.y, area.x + area.w - inner.x - inner.w, inner.h), BLACK);
      }
      const titled = p.caption.length > 0;
      if (titled) {
        const bar = rect(p.x + 1, p.y + 1, p.w, TITLE_H);
        const barArea = intersect(inner, this.scaled(bar));
        this.fill(barArea, TITLE);
        const font = this.fonts[p.titleFont];
        if (font) {
          const textY = Math.max(0, Math.trunc((TITLE_H - font.cellHeight) / 2));
          this.text(barArea, bar.x + 4, bar.y + textY, font, p.caption, WHITE, TITLE,
            p.captionWidth);
        }
      }
      const left = p.x + 1;
      const top = p.y + 1 + (titled ? TITLE_H : 0);
      const client = intersect(inner, this.scaled(rect(left, top, p.w, p.h)));
      this.fill(client, FACE);
      for (const op of p.ops) {
        if (op.kind === 2) {
          const font = this.fonts[op.font];
          if (font) this.text(client, left + op.x, top + op.y, font, op.text, op.fg, op.bg, op.width);
          continue;
        }
        const r = rect(left + op.x1, top + op.y1, op.x2 - op.x1, op.y2 - op.y1);
        if (op.fill !== null) {
          this.fill(intersect(client, this.scaled(rect(r.x + 1, r.y + 1, r.w - 2, r.h - 2))), op.fill);
        }
        const edges = [rect(r.x, r.y, r.w, 1), rect(r.x, r.y + r.h - 1, r.w, 1),
          rect(r.x, r.y, 1, r.h), rect(r.x + r.w - 1, r.y, 1, r.h)];
        for (const e of edges) this.fill(intersect(client, this.line(e)), op.outline);
      }
    }

    // A text laid out at scale 1 from (x, y) with its scale-1 width, each glyph at s times its
    // pen position, as the server's Fonts draws it; only pixels inside clip are painted.
    // With bounds, nothing is painted: bounds gets each rectangle that would be.
    text(clip, x, y, font, bytes, fg, bg, width, bounds) {
      if (bytes.length === 0) return;
      const inside = (r) => {
        const x0 = Math.max(r.x, clip.x, 0);
        const y0 = Math.max(r.y, clip.y, 0);
        const x1 = Math.min(r.x + r.w, clip.x + clip.w, this.width);
        const y1 = Math.min(r.y + r.h, clip.y + clip.h, this.height);
        return x1 > x0 && y1 > y0 ? rect(x0, y0, x1 - x0, y1 - y0) : EMPTY;
      };
      width = Math.min(Math.max(width, 0), MAX_TEXT_WIDTH);
      const ch1 = font.cellHeight;
      const paint = bounds || ((r, colour) => this.fill(r, colour));
      paint(inside(this.scaled(rect(x, y, width, ch1))), bg);
      // Glyphs show wherever they reach inside the clip, as at scale 1.
      const a0 = inside(clip);
      const area = bounds ? a0 : intersect(a0, this.clip);
      if (!isEmpty(a0) && !isEmpty(area)) {
        const px = this.px;
        const s = this.s;
        const baseline = this.edge(y + font.ascent);
        const limit = a0.x + a0.w + font.scaledCellHeight;
        let pen = 0;
        for (let i = 0; i < bytes.length; i += 1) {
          const g = font.glyphs[bytes[i]];
          const at = x + pen;
          pen += g ? g.advance : 0;
          if (at > 1 << 28 || at * s > limit) break;
          if (!g) continue;
          const gx = this.edge(at) + g.left;
          const gy = baseline - g.top;
          if (gx >= area.x + area.w || gy >= area.y + area.h || gx + g.w <= area.x ||
              gy + g.h <= area.y) continue;
          if (bounds) {
            bounds(intersect(area, rect(gx, gy, g.w, g.h)));
            continue;
          }
          for (let row = 0; row < g.h; row += 1) {
            const py = gy + row;
            if (py < area.y || py >= area.y + area.h) continue;
            const line = py * this.width;
            const m = row * g.w;
            for (let col = 0; col < g.w; col += 1) {
              const a = g.cov[m + col];
              const x1 = gx + col;
              if (a === 0 || x1 < area.x || x1 >= area.x + area.w) continue;
              px[line + x1] = a === 255 ? fg : blend(fg, px[line + x1], a);
            }
          }
        }
      }
      if (font.style & UNDERLINE) {
        paint(inside(this.line(rect(x, y + font.underlineTop, width, font.underlineThickness))), fg);
      }
      if (font.style & STRIKE_OUT) {
        paint(inside(this.line(rect(x, y + font.strikeTop, width, font.strikeThickness))), fg);
      }
    }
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
