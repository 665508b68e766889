// The page's side of a session: opens the WebSocket next to this page, tells the server its
// room and device pixel ratio (the server then draws the frame at the scale that fits, and
// says so in a scale message), draws each frame rectangle on the canvas in the order it came,
// sends keys and clicks (in pixels of the 1600 x 814 frame, mapped back through the scale),
// and says in plain words when the session ends, the server is busy or the connection drops.
// The root element's data-state, data-consumed, data-scale and data-waiting show how far the
// frame is drawn and what the program waits for. The text entry and paste (typing.js), the
// session's token and reconnection (session_link.js) and the control bar (controls.js) are
// modules of their own, wired here through the page object.
'use strict';

(function () {
  const W = 1600;
  const H = 814;
  const canvas = document.getElementById('frame');
  // The frame's keyboard focus: a hidden text field at the frame (typing.js), so that input
  // methods and dead keys can compose there; a canvas cannot hold a composition.
  const keys = document.getElementById('keys');
  function focusFrame() {
    keys.focus({ preventScroll: true });
  }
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
  let moved = false;  // another socket took the session over
  // Rectangles decode in parallel but are drawn strictly in the order they came.
  let drawing = Promise.resolve();
  // The scale the server draws the frame at, and the viewport last told to it.
  let scale = 1;
  let told = '';
  const stage = document.getElementById('stage');
  // The room the frame has: the stage's, in CSS pixels, as the layout gave it.
  let room = { width: W, height: H };

  // Zoomed (the bar's Zoom), the frame is shown larger than the stage, which scrolls.
  let zoomed = false;

  // The page is as tall as the visual viewport (a soft keyboard makes it shorter) at the
  // zoom the page was laid out at, so pinch-zoom does not lay it out again; the frame fits
  // the stage's width, and its height where that is smaller, at the top, centred across.
  // Zoomed, a frame pixel is a CSS pixel (the size of a desktop's frame, so the console's
  // text is 12 pixels high), or twice the fit where that is larger; the server is told that
  // room, so it draws at the zoomed size.
  function layout() {
    const vv = window.visualViewport;
    const height = vv ? Math.round(vv.height * vv.scale) : window.innerHeight;
    document.body.style.height = height + 'px';
    stage.classList.toggle('zoomed', zoomed);
    // The stage's whole box: a zoomed stage's scroll bars do not change the fit.
    const vw = stage.offsetWidth;
    const vh = stage.offsetHeight;
    const fit = Math.min(vw / W, vh / H);
    const z = zoomed ? Math.max(1, 2 * fit) : fit;
    const w = Math.max(1, Math.round(W * z));
    const h = Math.max(1, Math.round(H * z));
    room = zoomed ? { width: w, height: h } : { width: Math.max(1, vw), height: Math.max(1, vh) };
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    canvas.style.left = Math.max(0, Math.floor((vw - w) / 2)) + 'px';
    canvas.style.top = '0px';
    placeKeys();
    if (textLayer) textLayer.place();
  }

  // An input method's candidates open beside the field, so it sits at the frame's visible
  // corner: a zoomed stage scrolled elsewhere would otherwise be scrolled back to it while
  // the browser shows what is being composed.
  function placeKeys() {
    keys.style.left = Math.max(canvas.offsetLeft, stage.scrollLeft) + 'px';
    keys.style.top = stage.scrollTop + 'px';
  }
  stage.addEventListener('scroll', placeKeys, { passive: true });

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
      width: room.width,
      height: room.height,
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

  function show(state, text, button) {
    status.state = state;
    noticeText.textContent = text;
    restart.textContent = button || 'Start a new session';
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
        status.composeMs = String(compositor.composeMs);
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
        status.waiting = message.waiting || '';
        status.state = 'ready';
        typing.setWaiting(message.waiting);
      });
    } else if (message.type === 'session') {
      if (link.tokenCame(String(message.token))) {
        show('replaced', 'Your earlier session had ended (the server was restarted, or it ' +
          'waited too long for this page), so a new one has started.', 'Go on');
        restart.onclick = () => {
          restart.onclick = null;
          notice.hidden = true;
          focusFrame();
        };
      }
    } else if (message.type === 'moved') {
      moved = true;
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
      // Nothing to resume any more: a reload starts afresh, without a word about the old one.
      link.forget();
    } else if (message.type === 'error') {
      console.warn('Ventrask server: ' + message.message);
    }
  }

  function closed(event) {
    // Idle, stopped, failed: the session is over, and its token with it.
    if (opened && event.code >= 4000 && event.code <= 4002) link.forget();
    // A stopping server says end too, then closes with its own code.
    if (moved || event.code === 4003) {
      show('moved', 'This session moved to another tab or window, where it goes on. ' +
        'Start a new session to use Ventrask here too.');
    } else if (opened && event.code === 4001) {
      show('stopped', 'The Ventrask server was stopped, and the session with it.');
    } else if (ended) {
      show('ended', 'The session has ended: the program was terminated. ' +
        'Start a new session to use Ventrask again.');
    } else if (!opened) {
      fetch(link.probeUrl(), { cache: 'no-store' })
        .then((response) => {
          if (response.status === 429) {
            // Too many unknown tokens from this address lately: not a proxy, not busy.
            status.state = 'token-refused';
            link.waitRefused(Number(response.headers.get('Retry-After')));
          } else if (response.status === 503) {
            show('busy', 'The server is busy: every session is in use. ' +
              'Please try again in a little while.');
          } else if (response.status === 426) {
            // The server answers, and would take the session: something on the way dropped
            // the WebSocket upgrade.
            show('no-websocket', 'The Ventrask server can be reached, but something between ' +
              'this browser and the server (a proxy or a firewall) does not pass WebSocket ' +
              'connections, which Ventrask needs. Please ask its administrator to let ' +
              'WebSocket connections (the Upgrade and Connection headers) through to the ' +
              'server\'s "session" address.');
          } else if (!link.retry()) {
            show('failed', 'The Ventrask server did not accept a new session. Please try again.');
          }
        })
        .catch(() => {
          if (link.retry()) {
            status.state = 'retrying';
            return;
          }
          show('failed', 'The Ventrask server cannot be reached. ' +
            'Check that it is running, then try again.');
        });
    } else if (event.code === 4000) {
      show('idle', 'The session was closed because it had no input for a long time.');
    } else if (event.code === 4001) {
      show('stopped', 'The Ventrask server was stopped, and the session with it.');
    } else if (event.code === 4002) {
      show('failed', 'The program failed on the server, and the session has ended.');
    } else if (link.retry()) {
      // The session waits on the server for this page to come back.
      status.state = 'retrying';
    } else {
      show('dropped', 'The connection to the Ventrask server was lost, and the session with it.');
    }
  }

  function connect() {
    if (ws) {
      const old = ws;
      ws = null;
      old.close();
    }
    notice.hidden = true;
    opened = false;
    ended = false;
    moved = false;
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
      // Zoomed, the stage follows the panel that changed last (controls.js).
      const drawn = compositor.onUpdate;
      compositor.onUpdate = (c) => {
        if (drawn) drawn(c);
        controls.panelsChanged(c.panels);
      };
    }
    const socket = new WebSocket(link.url());
    socket.binaryType = 'arraybuffer';
    ws = socket;
    socket.onopen = () => {
      opened = true;
      status.state = 'open';
      tellViewport(true);
      focusFrame();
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
    if (!notice.hidden) return;
    // Keys in the page's own fields and buttons are theirs.
    const target = event.target;
    if (target !== keys && target !== canvas && target !== document.body &&
        target !== document.documentElement) return;
    // An input method or a dead key composing: its keys are the composition's, and what it
    // commits in the frame's field is typed from there (typing.js). From elsewhere (the page
    // itself, after a text selection) the field takes the focus for the next keystroke.
    if (event.isComposing || event.key === 'Process' || event.keyCode === 229 || event.key === 'Dead') {
      if (target !== keys) focusFrame();
      return;
    }
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    if ((event.ctrlKey || event.metaKey || event.altKey) && !altGraph) return;
    // Shift+Tab leaves the frame for the controls.
    if (event.key === 'Tab' && event.shiftKey) return;
    const key = keyName(event);
    if (key === null) return;
    event.preventDefault();
    if (key.length > 1 || typing.typeable(key)) send({ type: 'key', key: key });
    else typing.cannotType(key);
  });

  canvas.addEventListener('mousedown', (event) => {
    event.preventDefault();
    focusFrame();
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
  restart.addEventListener('click', () => {
    if (restart.onclick) return;
    newSession();
  });

  // A new session: the old one is left for good (close code 4100), so it ends at once
  // rather than hold its place for its resume time.
  function newSession() {
    link.forget();
    if (ws) {
      const old = ws;
      ws = null;
      old.close(4100, 'a new session');
    }
    connect();
  }

  let resizing = 0;
  function relayout() {
    layout();
    // Told once the size settles, not at every step of a drag.
    clearTimeout(resizing);
    resizing = setTimeout(() => tellViewport(false), 100);
  }
  window.addEventListener('resize', relayout);
  // The soft keyboard and pinch-zoom move the visual viewport; only a change of its height
  // at the layout's zoom (the keyboard) changes the room.
  if (window.visualViewport) window.visualViewport.addEventListener('resize', relayout);

  const page = {
    sendKey: (key) => send({ type: 'key', key: key }),
    focusFrame: focusFrame,
    relayout: relayout,
    stage: stage,
    frame: canvas,
    // The bar's Zoom: the frame larger than the stage, which then scrolls; told at once.
    setZoom: (on) => {
      zoomed = on;
      layout();
      tellViewport(false);
    },
    connect: connect,
    newSession: newSession,
    isOpen: () => ws !== null,
    // Leaving the page: the socket goes, the session waits on the server.
    leave: () => {
      if (!ws) return;
      const old = ws;
      ws = null;
      old.close(1000, 'page hidden');
      status.state = 'left';
    },
  };
  const typing = window.VentraskTyping(page);
  const link = window.VentraskSessionLink(page);
  const controls = window.VentraskControls(page, typing);

  layout();
  watchRatio();
  focusFrame();
  connect();
})();
