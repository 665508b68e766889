// The page's side of a session: opens the WebSocket next to this page, tells the server its
// room and device pixel ratio (the server then draws the frame at the scale that fits, and
// says so in a scale message), draws each frame rectangle on the canvas in the order it came,
// sends keys and clicks (in pixels of the 1600 x 814 frame, mapped back through the scale),
// and says in plain words when the session ends, the server is busy or the connection drops.
// The root element's data-state, data-consumed and data-scale show how far the frame is drawn.
'use strict';

(function () {
  const W = 1600;
  const H = 814;
  const canvas = document.getElementById('frame');
  const ctx = canvas.getContext('2d', { alpha: false });
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const restart = document.getElementById('restart');
  const status = document.documentElement.dataset;

  const NAMED = {
    Enter: 'Enter', Escape: 'Esc', Backspace: 'Backspace', Tab: 'Tab', ' ': 'Space',
    ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
    Home: 'Home', End: 'End', PageUp: 'PageUp', PageDown: 'PageDown',
    Insert: 'Insert', Delete: 'Delete',
  };

  // wire version 3's compositor (compositor.js), one per session.
  // "?wire=2" in the page's address keeps the frame drawn by the server (version 2).
  const wantsFrames = new URLSearchParams(window.location.search).get('wire') === '2';
  const Compositor = window.VentraskCompositor && !wantsFrames ? window.VentraskCompositor : null;
  let compositor = null;
  let textLayer = null; // text_layer.js over the canvas
  let ws = null;
  let opened = false;
  let ended = false;
  // Rectangles decode in parallel but are drawn strictly in the order they came.
  let drawing = Promise.resolve();
  // The scale the server draws the frame at, and the viewport last told to it.
  let scale = 1;
  let told = '';

  function layout() {
    const vw = window.innerWidth;
    const vh = window.innerHeight;
    const fit = Math.min(vw / W, vh / H);
    const w = Math.max(1, Math.round(W * fit));
    const h = Math.max(1, Math.round(H * fit));
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    canvas.style.left = Math.floor((vw - w) / 2) + 'px';
    canvas.style.top = Math.floor((vh - h) / 2) + 'px';
  }

  // As the server places edges: frame coordinate v lands on pixel floor(v * s + 0.5); this is
  // the frame coordinate whose pixels hold canvas pixel p.
  function edge(v, s) {
    return Math.floor(v * s + 0.5);
  }
  function unscaled(p, s) {
    let v = Math.floor((p + 0.5) / s);
    while (edge(v + 1, s) <= p) v += 1;
    while (edge(v, s) > p) v -= 1;
    return v;
  }

  function tellViewport(force) {
    const message = {
      type: 'viewport',
      width: Math.max(1, Math.round(window.innerWidth)),
      height: Math.max(1, Math.round(window.innerHeight)),
      ratio: window.devicePixelRatio || 1,
    };
    // With the compositor the page draws the frame itself (wire version 3).
    if (Compositor) message.wire = 3;
    const key = JSON.stringify(message);
    if (!force && key === told) return;
    told = key;
    send(message);
  }

  // The ratio changes when the page moves to another screen or is zoomed.
  function watchRatio() {
    const query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    query.addEventListener('change', () => {
      tellViewport(false);
      watchRatio();
    }, { once: true });
  }

  function sessionUrl() {
    const url = new URL('session', window.location.href);
    url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
    url.search = '';
    url.hash = '';
    return url.href;
  }

  function show(state, text) {
    status.state = state;
    noticeText.textContent = text;
    notice.hidden = false;
    restart.focus();
  }

  function send(message) {
    if (ws && ws.readyState === WebSocket.OPEN) ws.send(JSON.stringify(message));
  }

  function drawUpdate(buffer) {
    const decoded = Compositor.inflate(buffer);
    drawing = drawing
      .then(() => decoded)
      .then((records) => {
        compositor.apply(records);
        scale = compositor.s;
        status.scale = String(compositor.s);
        status.fallbacks = String(compositor.fallbacks);
        status.updateMs = String(compositor.lastMs);
      })
      .catch((e) => console.warn('Ventrask update: ' + e));
  }

  function drawRectangle(buffer) {
    if (Compositor && Compositor.isUpdate(buffer)) {
      drawUpdate(buffer);
      return;
    }
    if (buffer.byteLength < 8) return;
    const view = new DataView(buffer);
    const x = view.getUint16(0, true);
    const y = view.getUint16(2, true);
    const blob = new Blob([new Uint8Array(buffer, 8)], { type: 'image/png' });
    const decoded = createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    drawing = drawing
      .then(() => decoded)
      .then((bitmap) => {
        ctx.drawImage(bitmap, x, y);
        bitmap.close();
      })
      .catch(() => {});
  }

  function takeText(text) {
    let message;
    try {
      message = JSON.parse(text);
    } catch (e) {
      return;
    }
    if (message.type === 'ready') {
      drawing = drawing.then(() => {
        status.consumed = String(message.consumed);
        status.state = 'ready';
      });
    } else if (message.type === 'scale') {
      drawing = drawing.then(() => {
        scale = message.scale;
        // A new size clears the canvas; the whole frame follows.
        canvas.width = message.width;
        canvas.height = message.height;
        status.scale = String(message.scale);
        status.state = 'scaling';
      });
    } else if (message.type === 'end') {
      ended = true;
    } else if (message.type === 'error') {
      console.warn('Ventrask server: ' + message.message);
    }
  }

  function closed(event) {
    // A stopping server says end too, then closes with its own code.
    if (opened && event.code === 4001) {
      show('stopped', 'The Ventrask server was stopped, and the session with it.');
    } else if (ended) {
      show('ended', 'The session has ended: the program was terminated. ' +
        'Start a new session to use Ventrask again.');
    } else if (!opened) {
      fetch('session', { cache: 'no-store' })
        .then((response) => {
          if (response.status === 503) {
            show('busy', 'The server is busy: every session is in use. ' +
              'Please try again in a little while.');
          } else {
            show('failed', 'The Ventrask server did not accept a new session. Please try again.');
          }
        })
        .catch(() => {
          show('failed', 'The Ventrask server cannot be reached. ' +
            'Check that it is running, then try again.');
        });
    } else if (event.code === 4000) {
      show('idle', 'The session was closed because it had no input for a long time.');
    } else if (event.code === 4001) {
      show('stopped', 'The Ventrask server was stopped, and the session with it.');
    } else if (event.code === 4002) {
      show('failed', 'The program failed on the server, and the session has ended.');
    } else {
      show('dropped', 'The connection to the Ventrask server was lost, and the session with it.');
    }
  }

  function connect() {
    notice.hidden = true;
    opened = false;
    ended = false;
    status.state = 'connecting';
    status.consumed = '';
    status.scale = '1';
    scale = 1;
    canvas.width = W;
    canvas.height = H;
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, W, H);
    drawing = Promise.resolve();
    if (Compositor) {
      compositor = new Compositor.Compositor(canvas);
      if (window.VentraskTextLayer) {
        if (!textLayer) textLayer = new window.VentraskTextLayer.TextLayer(canvas);
        compositor.onUpdate = (c) => textLayer.update(c);
      }
    }
    const socket = new WebSocket(sessionUrl());
    socket.binaryType = 'arraybuffer';
    ws = socket;
    socket.onopen = () => {
      opened = true;
      status.state = 'open';
      tellViewport(true);
      canvas.focus();
    };
    socket.onmessage = (event) => {
      if (socket !== ws) return;
      if (typeof event.data === 'string') takeText(event.data);
      else drawRectangle(event.data);
    };
    socket.onclose = (event) => {
      if (socket !== ws) return;
      ws = null;
      drawing.then(() => closed(event));
    };
  }

  function keyName(event) {
    if (Object.prototype.hasOwnProperty.call(NAMED, event.key)) return NAMED[event.key];
    if (/^F([1-9]|1[0-2])$/.test(event.key)) return event.key;
    // One character (one code point) is the key itself.
    if (Array.from(event.key).length === 1) return event.key;
    return null;
  }

  window.addEventListener('keydown', (event) => {
    if (!notice.hidden || event.isComposing) return;
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    if ((event.ctrlKey || event.metaKey || event.altKey) && !altGraph) return;
    const key = keyName(event);
    if (key === null) return;
    event.preventDefault();
    send({ type: 'key', key: key });
  });

  canvas.addEventListener('mousedown', (event) => {
    event.preventDefault();
    canvas.focus();
    const button = event.button === 0 ? 1 : event.button === 2 ? 2 : 0;
    if (button === 0) return;
    const r = canvas.getBoundingClientRect();
    // The canvas pixel under the centre of the pixel clicked, then the frame pixel it shows.
    const cx = Math.floor((event.clientX - r.left + 0.5) * canvas.width / r.width);
    const cy = Math.floor((event.clientY - r.top + 0.5) * canvas.height / r.height);
    const x = unscaled(cx, scale);
    const y = unscaled(cy, scale);
    if (x < 0 || x >= W || y < 0 || y >= H) return;
    send({ type: 'click', x: x, y: y, button: button, double: event.detail >= 2 && event.detail % 2 === 0 });
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  document.addEventListener('mousedown', (event) => {
    if (notice.hidden && event.target !== canvas) canvas.focus();
  });
  restart.addEventListener('click', connect);
  // The CSV download of the lines that pass the form's filters (the empty ones left out);
  // the alleles are LOCUS=CODE, separated by blanks or commas.
  const download = document.getElementById('download');
  download.addEventListener('submit', (event) => {
    event.preventDefault();
    const params = new URLSearchParams();
    for (const field of ['name', 'country']) {
      const value = download.elements[field].value.trim();
      if (value !== '') params.append(field, value);
    }
    for (const allele of download.elements.alleles.value.split(/[\s,]+/)) {
      if (allele !== '') params.append('allele', allele);
    }
    const query = params.toString();
    window.location.href = 'export/lines.csv' + (query === '' ? '' : '?' + query);
  });
  let resizing = 0;
  window.addEventListener('resize', () => {
    layout();
    // Told once the size settles, not at every step of a drag.
    clearTimeout(resizing);
    resizing = setTimeout(() => tellViewport(false), 100);
  });

  layout();
  watchRatio();
  canvas.focus();
  connect();
})();
