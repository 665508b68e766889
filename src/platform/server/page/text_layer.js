// The text layer over the canvas for wire version 3 (as PDF.js keeps one over its canvas):
// from what the compositor holds, the console's rows and each panel's texts as Unicode (code
// page 437 and Windows-1252), each at its place in frame units and scaled with the canvas,
// transparent, in reading order (console rows top to bottom, then the panels bottom first,
// their texts by line then left to right), so that a drag selects and copies text, find in
// page finds it and a screen reader reads it. A press and release in place on the layer is
// handed to the canvas as the click it is. After an update the texts of a panel that opened
// are announced politely (aria-live), and the page's title names the topmost titled panel.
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
      this.panels = new Set();
      this.rows = [];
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
    }

    // Follows the canvas's place and size on the page.
    place() {
      const c = this.canvas;
      this.layer.style.left = c.offsetLeft + 'px';
      this.layer.style.top = c.offsetTop + 'px';
      this.layer.style.transform = 'scale(' + ((c.offsetWidth || W) / W) + ')';
    }

    span(text, x, y, size, parent) {
      const e = document.createElement('span');
      e.textContent = text;
      e.style.left = x + 'px';
      e.style.top = y + 'px';
      e.style.fontSize = size + 'px';
      parent.appendChild(e);
      return e;
    }

    // Builds the layer again from the compositor's model (texts are few: a screen's worth).
    update(c) {
      this.place();
      const layer = this.layer;
      layer.textContent = '';
      // Console cells a panel hides are left out; a row's text is cut into runs at its
      // blanks of two or more, so each field is a span of its own.
      const hidden = (row, col) => c.panels.some((p) => {
        const h = p.h + 2 + (p.caption.length ? 20 : 0);
        const x = 8 * (col - 1);
        const y = GRID_TOP + 12 * (row - 1);
        return p.x <= x && p.y <= y && p.x + p.w + 2 >= x + 8 && p.y + h >= y + 12;
      });
      const consoleText = document.createElement('div');
      const spans = [];
      for (let row = 1; row <= Math.min(ROWS, c.rows); row += 1) {
        const at = (row - 1) * COLUMNS * 2;
        let line = '';
        for (let col = 1; col <= Math.min(COLUMNS, c.columns); col += 1) {
          line += hidden(row, col) ? '\u0000' : CP437[c.cells[at + 2 * (col - 1)]];
        }
        const runs = /[^\s\u0000]+(?: [^\s\u0000]+)*/g;
        let m;
        let any = false;
        while ((m = runs.exec(line)) !== null) {
          const e = this.span(m[0], 8 * m.index, GRID_TOP + 12 * (row - 1), 12, consoleText);
          spans.push([e, 8 * m[0].length]);
          consoleText.appendChild(document.createTextNode(' '));
          any = true;
        }
        if (any) consoleText.appendChild(document.createTextNode('\n'));
      }
      layer.appendChild(consoleText);
      const opened = [];
      let title = '';
      for (const p of c.panels) {
        const region = document.createElement('div');
        region.setAttribute('role', 'region');
        const caption = cp1252(p.caption);
        if (caption) {
          region.setAttribute('aria-label', caption);
          title = caption;
          this.span(caption, p.x + 5, p.y + 4, 11, region);
          region.appendChild(document.createTextNode('\n'));
        }
        const left = p.x + 1;
        const top = p.y + 1 + (caption ? 20 : 0);
        const texts = p.ops.filter((op) => op.kind === 2 && op.x < p.w && op.y < p.h &&
          op.x + op.width > 0)
          .map((op) => ({ op, text: cp1252(op.text) }))
          .filter((t) => t.text.trim() !== '');
        texts.sort((a, b) => (a.op.y - b.op.y) || (a.op.x - b.op.x));
        let lastY = null;
        const words = [];
        for (const { op, text } of texts) {
          if (lastY !== null && op.y !== lastY) region.appendChild(document.createTextNode('\n'));
          else if (lastY !== null) region.appendChild(document.createTextNode(' '));
          const font = c.fonts[op.font];
          const e = this.span(text, left + op.x, top + op.y, font ? font.cellHeight * 0.85 : 12,
            region);
          spans.push([e, Math.max(1, Math.min(op.width, p.w - op.x))]);
          lastY = op.y;
          words.push(text.trim());
        }
        region.appendChild(document.createTextNode('\n'));
        layer.appendChild(region);
        if (!this.panels.has(p.handle)) opened.push((caption ? caption + ': ' : '') + words.join(' '));
      }
      // Each span stretched to the width its text has on the canvas (measured all at once).
      const natural = spans.map(([e]) => e.offsetWidth);
      spans.forEach(([e, w], i) => {
        if (natural[i] > 0) e.style.transform = 'scaleX(' + (w / natural[i]) + ')';
      });
      this.panels = new Set(c.panels.map((p) => p.handle));
      if (opened.length) this.live.textContent = opened.join('\n');
      document.title = title ? 'Ventrask \u2013 ' + title : 'Ventrask';
    }
  }

  window.VentraskTextLayer = { TextLayer, cp437, cp1252 };
})();
