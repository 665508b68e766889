// The text layer over the canvas for wire version 3 (as PDF.js keeps one over its canvas):
// from what the compositor holds, the console's rows and each panel's texts as Unicode (code
// page 437 and Windows-1252; a console cell that shows '?' for a letter it lacks reads as that
// letter), transparent, in reading order (console rows top to bottom, then the panels bottom
// first, their texts by line then left to right), so that a drag selects and copies text,
// find in page finds it and a screen reader reads it. Each span lies on its drawn text: its
// font as high as the text's cell, stretched (scaleX) to the text's width from character
// widths measured once per font. Only console rows whose text changed and panels whose
// operations changed are built again, reusing their spans. A press and release in place on
// the layer is handed to the canvas as the click it is. After an update the texts of a panel
// that opened are announced politely (aria-live); the page's title is the screen's title as
// the server names it (a record view: the line), else the topmost caption.
'use strict';

(function () {
  const CP437 = ' \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c' +
    '\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc' +
    ' !"#$%&\u0027()*+,-./' +
    '0123456789:;<=>?' +
    '@ABCDEFGHIJKLMNO' +
    'PQRSTUVWXYZ[\u005c]^_' +
    '`abcdefghijklmno' +
    'pqrstuvwxyz{|}~\u2302' +
    '\u00c7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5\u00e7\u00ea\u00eb\u00e8\u00ef\u00ee\u00ec\u00c4\u00c5' +
    '\u00c9\u00e6\u00c6\u00f4\u00f6\u00f2\u00fb\u00f9\u00ff\u00d6\u00dc\u00a2\u00a3\u00a5\u20a7\u0192' +
    '\u00e1\u00ed\u00f3\u00fa\u00f1\u00d1\u00aa\u00ba\u00bf\u2310\u00ac\u00bd\u00bc\u00a1\u00ab\u00bb' +
    '\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255d\u255c\u255b\u2510' +
    '\u2514\u2534\u252c\u251c\u2500\u253c\u255e\u255f\u255a\u2554\u2569\u2566\u2560\u2550\u256c\u2567' +
    '\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256b\u256a\u2518\u250c\u2588\u2584\u258c\u2590\u2580' +
    '\u03b1\u00df\u0393\u03c0\u03a3\u03c3\u00b5\u03c4\u03a6\u0398\u03a9\u03b4\u221e\u03c6\u03b5\u2229' +
    '\u2261\u00b1\u2265\u2264\u2320\u2321\u00f7\u2248\u00b0\u2219\u00b7\u221a\u207f\u00b2\u25a0\u00a0';
  const CP1252_80 = '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f' +
    '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';

  const W = 1600;
  const H = 814;
  const GRID_TOP = 22;
  const ROWS = 66;
  const COLUMNS = 200;

  function cp437(bytes) {
    let s = '';
    for (const b of bytes) s += CP437[b];
    return s;
  }
  function cp1252(bytes) {
    let s = '';
    for (const b of bytes) s += b >= 0x80 && b < 0xa0 ? CP1252_80[b - 0x80] : String.fromCharCode(b);
    return s;
  }

  // Character widths of the layer's fonts, measured once per font and character at 100 px
  // (kerning and ligatures are off in the layer, so a text is as wide as its characters), and
  // the font's height (ascent and descent) at that size.
  const MEASURE = 100;
  const metrics = new Map();
  let measurer = null;
  function fontMetrics(family) {
    let m = metrics.get(family);
    if (m) return m;
    if (!measurer) measurer = document.createElement('canvas').getContext('2d');
    measurer.font = MEASURE + 'px ' + family;
    const t = measurer.measureText('Hg');
    const height = (t.fontBoundingBoxAscent + t.fontBoundingBoxDescent) || MEASURE * 1.15;
    m = { family, height, widths: new Map() };
    metrics.set(family, m);
    return m;
  }
  function naturalWidth(m, text) {
    let w = 0;
    for (const ch of text) {
      let cw = m.widths.get(ch);
      if (cw === undefined) {
        measurer.font = MEASURE + 'px ' + m.family;
        cw = measurer.measureText(ch).width;
        m.widths.set(ch, cw);
      }
      w += cw;
    }
    return w;
  }

  function sameRange(a, b, from, n) {
    for (let i = from; i < from + n; i += 1) if (a[i] !== b[i]) return false;
    return true;
  }

  const CONSOLE_FONT = 'monospace';
  const PANEL_FONT = 'sans-serif';

  class TextLayer {
    constructor(canvas) {
      this.canvas = canvas;
      this.layer = document.createElement('div');
      this.layer.id = 'text-layer';
      this.layer.setAttribute('role', 'document');
      this.layer.setAttribute('aria-label', 'The screen of Ventrask');
      this.live = document.createElement('div');
      this.live.id = 'announce';
      this.live.setAttribute('aria-live', 'polite');
      this.live.className = 'visually-hidden';
      canvas.after(this.layer, this.live);
      this.consoleText = document.createElement('div');
      this.layer.appendChild(this.consoleText);
      this.rows = []; // per console row: { key, element } as last shown
      this.regions = new Map(); // panel handle -> { element, ops, caption }
      this.title = '';
      this.press = null;
      // A press and release in place is a click for the program; a drag selects text.
      this.layer.addEventListener('mousedown', (event) => {
        this.press = { x: event.clientX, y: event.clientY };
      });
      this.layer.addEventListener('mouseup', (event) => {
        const p = this.press;
        this.press = null;
        if (!p || Math.abs(event.clientX - p.x) > 3 || Math.abs(event.clientY - p.y) > 3) return;
        const selection = window.getSelection();
        if (selection && !selection.isCollapsed && event.detail < 2) selection.removeAllRanges();
        canvas.dispatchEvent(new MouseEvent('mousedown', {
          bubbles: true, cancelable: true, clientX: event.clientX, clientY: event.clientY,
          button: event.button, detail: event.detail,
        }));
      });
      this.layer.addEventListener('contextmenu', (event) => event.preventDefault());
      // The layer follows the canvas's place and size, measured when they change, not per update.
      this.place();
      if (window.ResizeObserver) new ResizeObserver(() => this.place()).observe(canvas);
      window.addEventListener('resize', () => this.place());
    }

    place() {
      const c = this.canvas;
      this.layer.style.left = c.offsetLeft + 'px';
      this.layer.style.top = c.offsetTop + 'px';
      this.layer.style.transform = 'scale(' + ((c.offsetWidth || W) / W) + ')';
    }

    // The style of a span over a text drawn at (x, y) in frame units, w wide and h high: its
    // font is as high as h and it is stretched to w, so its box lies on the drawn text.
    // (Its place and font, and its stretch, apart: a list's next page changes only texts.)
    spanStyle(text, x, y, w, h, family, after) {
      const m = fontMetrics(family);
      const size = h * MEASURE / m.height;
      const natural = naturalWidth(m, text) * size / MEASURE;
      let pos = 'left:' + x + 'px;top:' + y + 'px;font-size:' + size + 'px;line-height:' + h + 'px';
      if (family !== PANEL_FONT) pos += ';font-family:' + family;
      return { text, pos, scale: natural > 0 ? 'scaleX(' + (w / natural) + ')' : '', after };
    }

    span(text, x, y, w, h, family, parent) {
      const e = document.createElement('span');
      e.textContent = text;
      const style = this.spanStyle(text, x, y, w, h, family);
      e.style.cssText = style.pos + ';transform:' + (style.scale || 'none');
      parent.appendChild(e);
      return e;
    }

    // Puts items (spanStyle's: a span and the blank or line end after it) in a panel's region,
    // reusing the spans it has and changing only what differs.
    fill(r, items) {
      const region = r.element;
      const kept = r.spans;
      for (let i = 0; i < items.length; i += 1) {
        const it = items[i];
        let k = kept[i];
        if (!k) {
          const e = document.createElement('span');
          e.appendChild(document.createTextNode(it.text));
          const after = document.createTextNode(it.after);
          region.append(e, after);
          k = kept[i] = { e, after, text: it.text, pos: null, scale: null };
        } else if (k.after.data !== it.after) {
          k.after.data = it.after;
        }
        if (k.text !== it.text) k.e.firstChild.data = k.text = it.text;
        if (k.pos !== it.pos) {
          k.e.style.cssText = k.pos = it.pos;
          k.scale = null;
        }
        if (k.scale !== it.scale) k.e.style.transform = k.scale = it.scale;
      }
      for (let i = items.length; i < kept.length; i += 1) {
        kept[i].e.remove();
        kept[i].after.remove();
      }
      kept.length = items.length;
    }

    // Brings the layer up to the compositor's model: only console rows whose text changed and
    // panels whose operations or caption changed are built again.
    update(c) {
      this.updateConsole(c);
      const opened = [];
      let title = '';
      let before = this.consoleText.nextSibling;
      const open = new Set();
      for (const p of c.panels) {
        open.add(p.handle);
        let r = this.regions.get(p.handle);
        const caption = cp1252(p.caption);
        if (!r) {
          r = { element: document.createElement('div'), ops: null, caption: null, words: '', spans: [] };
          r.element.setAttribute('role', 'region');
          this.regions.set(p.handle, r);
          opened.push(r);
        }
        if (r.ops !== p.ops || r.caption !== caption || r.x !== p.x || r.y !== p.y) {
          this.buildPanel(r, p, caption, c);
        }
        if (caption) title = caption;
        if (r.element !== before) this.layer.insertBefore(r.element, before);
        else before = before.nextSibling;
      }
      for (const [handle, r] of this.regions) {
        if (!open.has(handle)) {
          r.element.remove();
          this.regions.delete(handle);
        }
      }
      if (opened.length) this.live.textContent = opened.map((r) => r.words).join('\n');
      // The screen names itself (the line's name in a record view) where the server says so.
      if (c.title !== null && c.title !== undefined) title = cp1252(c.title);
      if (title !== this.title) {
        this.title = title;
        document.title = title ? 'Ventrask \u2013 ' + title : 'Ventrask';
      }
    }

    // Console rows as runs of text (cut at blanks of two or more, so each field is a span of
    // its own), cells a panel hides left out; a cell written from a Windows-1252 text shows
    // that text's letter.
    updateConsole(c) {
      const covers = [];
      for (const p of c.panels) {
        const h = p.h + 2 + (p.caption.length ? 20 : 0);
        covers.push([p.x, p.y, p.x + p.w + 2, p.y + h]);
      }
      const rows = Math.min(ROWS, c.rows);
      const columns = Math.min(COLUMNS, c.columns);
      // A row is read again only when its cells or what covers it changed.
      const layout = rows + ',' + columns + ';' + covers.join(';');
      const relaid = layout !== this.layout;
      this.layout = layout;
      if (!this.cells) {
        this.cells = new Uint8Array(c.cells.length);
        this.cellText = new Uint8Array(c.cellText.length);
      }
      for (let row = 1; row <= ROWS; row += 1) {
        const from = (row - 1) * COLUMNS;
        if (!relaid && this.rows[row] && sameRange(c.cells, this.cells, 2 * from, 2 * COLUMNS) &&
            sameRange(c.cellText, this.cellText, from, COLUMNS)) continue;
        this.cells.set(c.cells.subarray(2 * from, 2 * (from + COLUMNS)), 2 * from);
        this.cellText.set(c.cellText.subarray(from, from + COLUMNS), from);
        let line = '';
        if (row <= rows) {
          const y = GRID_TOP + 12 * (row - 1);
          const hidden = covers.filter((o) => o[1] <= y && o[3] >= y + 12);
          const at = (row - 1) * COLUMNS;
          for (let col = 1; col <= columns; col += 1) {
            const x = 8 * (col - 1);
            let covered = false;
            for (const o of hidden) if (o[0] <= x && o[2] >= x + 8) { covered = true; break; }
            if (covered) { line += '\u0000'; continue; }
            const w = c.cellText ? c.cellText[at + col - 1] : 0;
            line += w ? cp1252([w]) : CP437[c.cells[2 * (at + col - 1)]];
          }
        }
        const last = this.rows[row];
        if (last && last.key === line) continue;
        const e = document.createElement('div');
        const runs = /[^\s\u0000]+(?: [^\s\u0000]+)*/g;
        let m;
        while ((m = runs.exec(line)) !== null) {
          this.span(m[0], 8 * m.index, GRID_TOP + 12 * (row - 1), 8 * m[0].length, 12,
            CONSOLE_FONT, e);
          e.appendChild(document.createTextNode(' '));
        }
        if (e.firstChild) e.appendChild(document.createTextNode('\n'));
        if (last) last.element.replaceWith(e);
        else this.insertRow(row, e);
        this.rows[row] = { key: line, element: e };
      }
    }

    insertRow(row, e) {
      let next = null;
      for (let r = row + 1; r <= ROWS && !next; r += 1) if (this.rows[r]) next = this.rows[r].element;
      this.consoleText.insertBefore(e, next);
    }

    buildPanel(r, p, caption, c) {
      const region = r.element;
      if (caption !== r.caption) {
        if (caption) region.setAttribute('aria-label', caption);
        else region.removeAttribute('aria-label');
      }
      const items = [];
      if (caption) {
        const font = c.fonts[p.titleFont];
        const h = font ? font.cellHeight : 13;
        const textY = Math.max(0, Math.trunc((20 - h) / 2));
        items.push(this.spanStyle(caption, p.x + 5, p.y + 1 + textY, Math.max(1, p.captionWidth),
          h, PANEL_FONT, '\n'));
      }
      const left = p.x + 1;
      const top = p.y + 1 + (caption ? 20 : 0);
      const texts = [];
      for (const op of p.ops) {
        if (op.kind !== 2 || op.x >= p.w || op.y >= p.h || op.x + op.width <= 0) continue;
        const text = cp1252(op.text);
        if (text.trim() !== '') texts.push({ op, text });
      }
      texts.sort((a, b) => (a.op.y - b.op.y) || (a.op.x - b.op.x));
      const words = [];
      for (let i = 0; i < texts.length; i += 1) {
        const { op, text } = texts[i];
        const next = texts[i + 1];
        const font = c.fonts[op.font];
        items.push(this.spanStyle(text, left + op.x, top + op.y,
          Math.max(1, Math.min(op.width, p.w - op.x)), font ? font.cellHeight : 12, PANEL_FONT,
          next && next.op.y === op.y ? ' ' : '\n'));
        words.push(text.trim());
      }
      this.fill(r, items);
      r.ops = p.ops;
      r.caption = caption;
      r.x = p.x;
      r.y = p.y;
      r.words = (caption ? caption + ': ' : '') + words.join(' ');
    }
  }

  window.VentraskTextLayer = { TextLayer, cp437, cp1252 };
})();
