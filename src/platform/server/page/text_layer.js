// The text layer over the canvas for wire version 3 (as PDF.js keeps one over its canvas):
// from what the compositor holds, the console's rows and each panel's texts as Unicode (code
// page 437 and Windows-1252; a console cell that shows '?' for a letter it lacks reads as that
// letter), transparent, in reading order (console rows top to bottom, then the panels bottom
// first, their texts by line then left to right), so that a drag selects and copies text,
// find in page finds it and a screen reader reads it. Each span lies on its drawn text: its
// font as high as the text's cell, stretched (scaleX) to the text's width from character
// widths measured once per font (bold and italic as drawn). An update touches only what
// changed: console rows whose cells or covering panels changed, panels whose operations
// changed, and in those only the spans whose text, place or stretch changed (spans are matched
// to texts by place, so a list's next page keeps every span and changes its text; the stretch
// is written again only where the old one would leave the span's end more than a pixel off
// the drawn text). Each span keeps the bytes it shows, so an unchanged text is neither
// decoded nor measured again. A press and release in place on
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
  // Each byte's character as a UTF-16 code (every one of them is a single code unit).
  const CP437_CODES = new Uint16Array(256);
  const CP1252_CODES = new Uint16Array(256);
  for (let b = 0; b < 256; b += 1) {
    CP437_CODES[b] = CP437.charCodeAt(b);
    CP1252_CODES[b] = b >= 0x80 && b < 0xa0 ? CP1252_80.charCodeAt(b - 0x80) : b;
  }

  const W = 1600;
  const GRID_TOP = 22;
  const CELL_W = 8;
  const CELL_H = 12;
  const ROWS = 66;
  const COLUMNS = 200;
  const TITLE_H = 20;
  // A span's stretch is written again only when the one it has would put its end further
  // than this (in frame pixels) from the drawn text's.
  const STRETCH_SLACK = 1;

  // A string from UTF-16 codes, in pieces small enough for one call.
  const CHUNK = 4096;
  function fromCodes(codes) {
    if (codes.length <= CHUNK) return String.fromCharCode.apply(null, codes);
    let s = '';
    for (let i = 0; i < codes.length; i += CHUNK) {
      s += String.fromCharCode.apply(null, codes.subarray(i, Math.min(i + CHUNK, codes.length)));
    }
    return s;
  }
  const CP437_CHARS = [];
  const CP1252_CHARS = [];
  for (let b = 0; b < 256; b += 1) {
    CP437_CHARS.push(String.fromCharCode(CP437_CODES[b]));
    CP1252_CHARS.push(String.fromCharCode(CP1252_CODES[b]));
  }
  const scratch = new Uint16Array(CHUNK);
  function decode(bytes, table, chars) {
    const n = bytes.length;
    // Short texts (most of them) are quickest joined from each byte's string.
    if (n <= 32) {
      let s = '';
      for (let i = 0; i < n; i += 1) s += chars[bytes[i]];
      return s;
    }
    let s = '';
    for (let from = 0; from < n; from += CHUNK) {
      const k = Math.min(CHUNK, n - from);
      for (let i = 0; i < k; i += 1) scratch[i] = table[bytes[from + i]];
      s += String.fromCharCode.apply(null, k === CHUNK ? scratch : scratch.subarray(0, k));
    }
    return s;
  }
  function cp437(bytes) {
    return decode(bytes, CP437_CODES, CP437_CHARS);
  }
  function cp1252(bytes) {
    return decode(bytes, CP1252_CODES, CP1252_CHARS);
  }
  // Blanks as String.prototype.trim sees them, among what the code pages give.
  function isBlank(code) {
    return code === 0x20 || code === 0xa0 || (code >= 0x09 && code <= 0x0d);
  }
  function blankBytes(bytes) {
    for (let i = 0; i < bytes.length; i += 1) if (!isBlank(CP1252_CODES[bytes[i]])) return false;
    return true;
  }
  function bytesEqual(a, b) {
    if (a === b) return true;
    if (a === null || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
    return true;
  }

  // The layer's fonts: per family, weight and slant, the height (ascent and descent) at
  // MEASURE pixels and each character's width there, measured once (kerning and ligatures are
  // off in the layer, so a text is as wide as its characters).
  const MEASURE = 100;
  const metrics = new Map(); // family -> its four variants (bold 1, italic 2)
  let measurer = null;
  const PANEL_FAMILY = 'sans-serif';
  const CONSOLE_FAMILY = 'monospace';
  function fontMetrics(family, bold, italic) {
    let variants = metrics.get(family);
    if (!variants) metrics.set(family, variants = [null, null, null, null]);
    const v = (bold ? 1 : 0) + (italic ? 2 : 0);
    return variants[v] || (variants[v] = measureFont(family, bold, italic));
  }
  function measureFont(family, bold, italic) {
    const key = (italic ? 'italic ' : '') + (bold ? 'bold ' : '') + MEASURE + 'px ' + family;
    if (!measurer) measurer = document.createElement('canvas').getContext('2d');
    measurer.font = key;
    const t = measurer.measureText('Hg');
    const height = (t.fontBoundingBoxAscent + t.fontBoundingBoxDescent) || MEASURE * 1.15;
    // What a span in this font says in its style beyond its place and size.
    let style = '';
    if (family !== PANEL_FAMILY) style += ';font-family:' + family;
    if (bold) style += ';font-weight:bold';
    if (italic) style += ';font-style:italic';
    return { key, height, style, low: new Float64Array(256).fill(-1), high: new Map() };
  }
  function charWidth(m, code) {
    let w = code < 256 ? m.low[code] : m.high.get(code);
    if (w === undefined || w < 0) {
      measurer.font = m.key;
      w = measurer.measureText(String.fromCharCode(code)).width;
      if (code < 256) m.low[code] = w;
      else m.high.set(code, w);
    }
    return w;
  }
  // A text's width at MEASURE pixels.
  function naturalWidth(m, text) {
    const low = m.low;
    let w = 0;
    for (let i = 0; i < text.length; i += 1) {
      const code = text.charCodeAt(i);
      const cw = code < 256 ? low[code] : -1;
      w += cw >= 0 ? cw : charWidth(m, code);
    }
    return w;
  }

  function scaleX(stretch) {
    return stretch > 0 ? 'scaleX(' + stretch + ')' : 'none';
  }

  // A span of the layer and the blank or line end after it, with what it shows as last
  // written, so that only what differs is written again.
  class Span {
    constructor(parent, before) {
      this.e = document.createElement('span');
      this.node = document.createTextNode('');
      this.e.appendChild(this.node);
      this.afterNode = document.createTextNode('');
      parent.insertBefore(this.e, before);
      parent.insertBefore(this.afterNode, before);
      this.rank = 0; // a caption comes before the texts
      this.bytes = null; // the bytes text came from, if it came from bytes
      this.text = '';
      this.after = '';
      this.m = null;
      this.natural = 0; // the text's width at MEASURE pixels in font m
      this.x = NaN;
      this.y = NaN;
      this.h = NaN;
      this.size = 0;
      this.stretch = NaN; // the scaleX written (0: none)
    }

    setText(text, m) {
      if (text !== this.text || m !== this.m) {
        if (text !== this.text) this.node.data = text;
        this.text = text;
        this.natural = naturalWidth(m, text);
      }
    }

    setAfter(after) {
      if (after !== this.after) this.afterNode.data = this.after = after;
    }

    // Puts the span at (x, y) in frame units, h high in font m, stretched to w.
    place(x, y, w, h, m) {
      const moved = x !== this.x || y !== this.y || h !== this.h || m !== this.m;
      if (moved) {
        this.x = x;
        this.y = y;
        this.h = h;
        this.m = m;
        this.size = h * MEASURE / m.height;
      }
      const natural = this.natural * this.size / MEASURE;
      let stretch = this.stretch;
      if (natural <= 0) stretch = 0;
      else if (moved || !(stretch > 0) || Math.abs(natural * stretch - w) > STRETCH_SLACK) stretch = w / natural;
      if (moved) {
        this.e.style.cssText = 'left:' + x + 'px;top:' + y + 'px;font-size:' + this.size +
          'px;line-height:' + h + 'px' + m.style + ';transform:' + scaleX(stretch);
      } else if (stretch !== this.stretch) {
        this.e.style.transform = scaleX(stretch);
      }
      this.stretch = stretch;
    }

    remove() {
      this.e.remove();
      this.afterNode.remove();
    }
  }

  // The spans of a console row or a panel in reading order. An update takes a span for each
  // text in that order: the span that was at the same place if there was one (a list's next
  // page has its texts where the last page had its), else a new one put where it belongs, and
  // the spans at places no longer used go.
  class SpanList {
    constructor(parent) {
      this.parent = parent;
      this.spans = [];
      this.next = [];
      this.at = 0;
    }

    begin() {
      this.next = [];
      this.at = 0;
    }

    take(rank, y, x) {
      const old = this.spans;
      let s = null;
      while (this.at < old.length) {
        s = old[this.at];
        if (s.rank > rank || (s.rank === rank && (s.y > y || (s.y === y && s.x >= x)))) break;
        s.remove();
        s = null;
        this.at += 1;
      }
      if (s && s.rank === rank && s.y === y && s.x === x) {
        this.at += 1;
      } else {
        s = new Span(this.parent, s ? s.e : null);
        s.rank = rank;
      }
      this.next.push(s);
      return s;
    }

    end() {
      for (let i = this.at; i < this.spans.length; i += 1) this.spans[i].remove();
      this.spans = this.next;
      this.next = [];
    }
  }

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
      // Per console row: its element, spans, the characters it shows (0: hidden by a panel)
      // and the panels' spans over it, as last shown.
      this.rows = [];
      for (let row = 0; row < ROWS; row += 1) {
        const element = document.createElement('div');
        this.consoleText.appendChild(element);
        this.rows.push({ element, list: new SpanList(element), codes: new Uint16Array(COLUMNS), covers: '', read: false });
      }
      this.cells = new Uint32Array(ROWS * COLUMNS * 2 / 4);
      this.cellText = new Uint32Array(ROWS * COLUMNS / 4);
      this.source = null; // the compositor's cell arrays the views below are over
      this.layout = '';
      this.regions = new Map(); // panel handle -> what its region shows
      this.title = '';
      this.titleBytes = null;
      this.titleText = '';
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

    // Brings the layer up to the compositor's model.
    update(c) {
      this.updateConsole(c);
      const opened = [];
      let title = '';
      let before = this.consoleText.nextSibling;
      const open = new Set();
      for (const p of c.panels) {
        open.add(p.handle);
        let r = this.regions.get(p.handle);
        if (!r) {
          r = { element: document.createElement('div'), ops: null, captionBytes: null, caption: '',
                labelled: '', x: NaN, y: NaN, w: NaN, h: NaN, list: null };
          r.element.setAttribute('role', 'region');
          r.list = new SpanList(r.element);
          this.regions.set(p.handle, r);
          opened.push(r);
        }
        if (!bytesEqual(r.captionBytes, p.caption)) r.caption = cp1252(p.caption);
        r.captionBytes = p.caption;
        if (r.ops !== p.ops || r.x !== p.x || r.y !== p.y || r.w !== p.w || r.h !== p.h ||
            r.labelled !== r.caption) {
          this.buildPanel(r, p, c);
        }
        if (r.caption) title = r.caption;
        if (r.element !== before) this.layer.insertBefore(r.element, before);
        else before = before.nextSibling;
      }
      for (const [handle, r] of this.regions) {
        if (!open.has(handle)) {
          r.element.remove();
          this.regions.delete(handle);
        }
      }
      if (opened.length) this.live.textContent = opened.map(words).join('\n');
      // The screen names itself (the line's name in a record view) where the server says so.
      if (c.title !== null && c.title !== undefined) {
        if (!bytesEqual(this.titleBytes, c.title)) this.titleText = cp1252(c.title);
        this.titleBytes = c.title;
        title = this.titleText;
      }
      if (title !== this.title) {
        this.title = title;
        document.title = title ? 'Ventrask \u2013 ' + title : 'Ventrask';
      }
    }

    // Console rows as runs of text (cut at blanks of two or more, so each field is a span of
    // its own), cells a panel hides left out; a cell written from a Windows-1252 text shows
    // that text's letter. A row is read again only when its cells or the panels over it
    // changed, and its spans are written only where its characters changed.
    updateConsole(c) {
      const rows = Math.min(ROWS, c.rows);
      const columns = Math.min(COLUMNS, c.columns);
      const covers = [];
      for (const p of c.panels) {
        covers.push(p.x, p.y, p.x + p.w + 2, p.y + p.h + 2 + (p.caption.length ? TITLE_H : 0));
      }
      const layout = rows + ',' + columns + ';' + covers.join(',');
      const relaid = layout !== this.layout;
      this.layout = layout;
      // Whole words of the cells, compared a row at a time.
      if (this.source !== c.cells || this.sourceText !== c.cellText) {
        this.source = c.cells;
        this.sourceText = c.cellText;
        this.cellsNow = new Uint32Array(c.cells.buffer, c.cells.byteOffset, ROWS * COLUMNS * 2 / 4);
        this.cellTextNow = new Uint32Array(c.cellText.buffer, c.cellText.byteOffset, ROWS * COLUMNS / 4);
      }
      const cells = this.cellsNow;
      const cellText = this.cellTextNow;
      const CW = COLUMNS * 2 / 4;
      const TW = COLUMNS / 4;
      for (let row = 0; row < ROWS; row += 1) {
        const r = this.rows[row];
        let changed = !r.read;
        for (let i = row * CW, end = i + CW; !changed && i < end; i += 1) {
          if (cells[i] !== this.cells[i]) changed = true;
        }
        for (let i = row * TW, end = i + TW; !changed && i < end; i += 1) {
          if (cellText[i] !== this.cellText[i]) changed = true;
        }
        // The panels over the row, when the panels moved.
        const y = GRID_TOP + CELL_H * row;
        if (relaid) {
          let over = columns + ':';
          for (let k = 0; k < covers.length; k += 4) {
            if (covers[k + 1] <= y && covers[k + 3] >= y + CELL_H) over += covers[k] + ',' + covers[k + 2] + ';';
          }
          if (row >= rows) over = '-';
          if (over !== r.covers) {
            r.covers = over;
            changed = true;
          }
        }
        if (!changed) continue;
        r.read = true;
        this.cells.set(cells.subarray(row * CW, (row + 1) * CW), row * CW);
        this.cellText.set(cellText.subarray(row * TW, (row + 1) * TW), row * TW);
        this.readRow(c, r, row, row < rows ? columns : 0, covers);
      }
    }

    readRow(c, r, row, columns, covers) {
      const codes = new Uint16Array(COLUMNS);
      const y = GRID_TOP + CELL_H * row;
      const at = row * COLUMNS;
      for (let col = 0; col < columns; col += 1) {
        const x = CELL_W * col;
        let covered = false;
        for (let k = 0; k < covers.length; k += 4) {
          if (covers[k + 1] <= y && covers[k + 3] >= y + CELL_H && covers[k] <= x && covers[k + 2] >= x + CELL_W) {
            covered = true;
            break;
          }
        }
        if (covered) continue;
        const letter = c.cellText[at + col];
        codes[col] = letter ? CP1252_CODES[letter] : CP437_CODES[c.cells[2 * (at + col)]];
      }
      let same = true;
      for (let i = 0; i < COLUMNS && same; i += 1) if (codes[i] !== r.codes[i]) same = false;
      if (same) return;
      r.codes = codes;
      // Runs: characters that are neither blank nor hidden, joined by single spaces.
      const m = fontMetrics(CONSOLE_FAMILY, false, false);
      const list = r.list;
      list.begin();
      let last = null;
      let col = 0;
      while (col < COLUMNS) {
        if (codes[col] === 0 || isBlank(codes[col])) {
          col += 1;
          continue;
        }
        const from = col;
        let end = col;
        for (;;) {
          while (end < COLUMNS && codes[end] !== 0 && !isBlank(codes[end])) end += 1;
          if (end + 1 < COLUMNS && codes[end] === 0x20 && codes[end + 1] !== 0 && !isBlank(codes[end + 1])) {
            end += 1;
          } else {
            break;
          }
        }
        col = end;
        if (last) last.setAfter(' ');
        last = list.take(1, y, CELL_W * from);
        last.setText(fromCodes(codes.subarray(from, end)), m);
        last.place(CELL_W * from, y, CELL_W * (end - from), CELL_H, m);
      }
      if (last) last.setAfter(' \n');
      list.end();
    }

    // A panel's caption and texts in reading order (by line, then left to right), each a span
    // that keeps its bytes: only a text that differs from its span's is decoded and measured.
    buildPanel(r, p, c) {
      const region = r.element;
      if (r.caption !== r.labelled) {
        if (r.caption) region.setAttribute('aria-label', r.caption);
        else region.removeAttribute('aria-label');
        r.labelled = r.caption;
      }
      const list = r.list;
      list.begin();
      const captioned = p.caption.length > 0;
      if (captioned) {
        const font = c.fonts[p.titleFont];
        const h = font ? font.cellHeight : 13;
        const textY = Math.max(0, Math.trunc((TITLE_H - h) / 2));
        const s = list.take(0, p.y + 1 + textY, p.x + 5);
        const m = fontMetrics(PANEL_FAMILY, font && font.style & 1, font && font.style & 2);
        if (!bytesEqual(s.bytes, p.caption)) s.setText(r.caption, m);
        else if (m !== s.m) s.setText(s.text, m);
        s.bytes = p.caption;
        s.place(p.x + 5, p.y + 1 + textY, Math.max(1, p.captionWidth), h, m);
        s.setAfter('\n');
      }
      const left = p.x + 1;
      const top = p.y + 1 + (captioned ? TITLE_H : 0);
      const texts = [];
      let sorted = true;
      for (const op of p.ops) {
        if (op.kind !== 2 || op.x >= p.w || op.y >= p.h || op.x + op.width <= 0 || blankBytes(op.text)) continue;
        const last = texts[texts.length - 1];
        if (last && (last.y > op.y || (last.y === op.y && last.x > op.x))) sorted = false;
        texts.push(op);
      }
      if (!sorted) texts.sort((a, b) => (a.y - b.y) || (a.x - b.x));
      for (let i = 0; i < texts.length; i += 1) {
        const op = texts[i];
        const next = texts[i + 1];
        const font = c.fonts[op.font];
        const m = fontMetrics(PANEL_FAMILY, font && font.style & 1, font && font.style & 2);
        const s = list.take(1, top + op.y, left + op.x);
        if (!bytesEqual(s.bytes, op.text)) s.setText(cp1252(op.text), m);
        else if (m !== s.m) s.setText(s.text, m);
        s.bytes = op.text;
        s.place(left + op.x, top + op.y, Math.max(1, Math.min(op.width, p.w - op.x)),
          font ? font.cellHeight : 12, m);
        s.setAfter(next && next.y === op.y ? ' ' : '\n');
      }
      list.end();
      r.ops = p.ops;
      r.x = p.x;
      r.y = p.y;
      r.w = p.w;
      r.h = p.h;
    }
  }

  // What a panel says when it opens: its caption, then its texts.
  function words(r) {
    const texts = [];
    const spans = r.list.spans;
    for (let i = r.caption ? 1 : 0; i < spans.length; i += 1) texts.push(spans[i].text.trim());
    return (r.caption ? r.caption + ': ' : '') + texts.join(' ');
  }

  window.VentraskTextLayer = { TextLayer, cp437, cp1252 };
})();
