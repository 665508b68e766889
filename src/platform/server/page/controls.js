// The small bar of controls above the frame: the text entry, paste, the downloads (the lines as
// XLSX or CSV, all or those a filter keeps, and the lines' and statistics' pages), a short
// help, full screen (the Fullscreen API), zoom and a new session. The panels open over the
// frame and close with their button or Esc. Zoom shows the frame larger in the stage, which
// scrolls and follows the program's panel that changed last (a new one, or one whose
// contents changed), topmost first; the root's data-zoom and data-follow (the followed
// panel's box in frame pixels) say so. window.VentraskControls(page, typing) wires it.
'use strict';

window.VentraskControls = function (page, typing) {
  const panels = [document.getElementById('help'), document.getElementById('downloads')];

  function toggle(panel) {
    const opening = panel.hidden;
    for (const p of panels) p.hidden = true;
    panel.hidden = !opening;
    if (opening) {
      const first = panel.querySelector('a, input, button');
      if (first) first.focus();
    } else {
      page.focusFrame();
    }
  }

  for (const panel of panels) {
    panel.querySelector('.close-panel').addEventListener('click', () => toggle(panel));
    panel.addEventListener('keydown', (event) => {
      event.stopPropagation();
      if (event.key === 'Escape') toggle(panel);
    });
  }
  document.getElementById('open-help').addEventListener('click', () => toggle(panels[0]));
  document.getElementById('open-downloads').addEventListener('click', () => toggle(panels[1]));
  document.getElementById('open-entry').addEventListener('click', () => {
    if (typing.shown()) typing.close();
    else typing.open();
  });
  // Browsers offer no Paste for a canvas, and its right click is the program's: this
  // button reads the clipboard and types it as a paste on the frame does.
  // Ctrl+V needs no permission (the browser hands its paste the text), so the words for a
  // refusal point there.
  document.getElementById('paste').addEventListener('click', () => {
    const unavailable = () => typing.notice('This browser does not let the page read the ' +
      'clipboard here (it needs an https address). Press Ctrl+V (\u2318V on a Mac) on the ' +
      'frame instead, or paste into the text entry (Type).');
    const refused = (error) => {
      if (!error || error.name !== 'NotAllowedError') {
        unavailable();
        return;
      }
      typing.notice('The browser refused to let this page read the clipboard, so Paste ' +
        'cannot type it. Press Ctrl+V (\u2318V on a Mac) on the frame instead, or allow the ' +
        'clipboard for this site in the browser\'s settings.');
    };
    page.focusFrame();
    if (!navigator.clipboard || !navigator.clipboard.readText) {
      unavailable();
      return;
    }
    navigator.clipboard.readText().then(typing.paste, refused);
  });
  document.getElementById('new-session').addEventListener('click', () => page.newSession());

  const full = document.getElementById('full-screen');
  if (!document.documentElement.requestFullscreen) full.hidden = true;
  full.addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
    page.focusFrame();
  });
  document.addEventListener('fullscreenchange', () => {
    full.querySelector('.word').textContent = document.fullscreenElement ? 'Leave full' : 'Full';
  });

  // The download of the lines that pass the form's filters (the empty ones left out); the
  // alleles are LOCUS=CODE, separated by blanks or commas.
  const download = document.getElementById('download');
  download.addEventListener('submit', (event) => {
    event.preventDefault();
    const format = event.submitter && event.submitter.value === 'csv' ? 'csv' : 'xlsx';
    const params = new URLSearchParams();
    for (const field of ['name', 'country']) {
      const value = download.elements[field].value.trim();
      if (value !== '') params.append(field, value);
    }
    for (const allele of download.elements.alleles.value.split(/[\s,]+/)) {
      if (allele !== '') params.append('allele', allele);
    }
    const query = params.toString();
    window.location.href = 'export/lines.' + format + (query === '' ? '' : '?' + query);
  });

  // Zoom, and the program's panels the stage follows while zoomed.
  const W = 1600;
  const TITLE_H = 20;
  const zoom = document.getElementById('zoom');
  const root = document.documentElement;
  root.dataset.zoom = 'off';
  let seen = new Map(); // a panel's handle -> what it was at the last update
  let followed = null;  // the panel the stage follows

  function follow(p) {
    if (!p || root.dataset.zoom !== 'on') return;
    const stage = page.stage;
    const z = page.frame.offsetWidth / W;
    const box = { x: p.x * z + page.frame.offsetLeft, y: p.y * z, w: (p.w + 2) * z,
                  h: (p.h + 2 + (p.caption.length ? TITLE_H : 0)) * z };
    // Centred where it fits; its top-left corner where it does not.
    const along = (start, size, room) => (size <= room ? start - (room - size) / 2 : start);
    stage.scrollTo(along(box.x, box.w, stage.clientWidth), along(box.y, box.h, stage.clientHeight));
    root.dataset.follow = [p.x, p.y, p.w + 2, p.h + 2 + (p.caption.length ? TITLE_H : 0)].join(',');
  }

  function panelsChanged(list) {
    const next = new Map();
    let changed = null;
    for (const p of list) {
      const was = seen.get(p.handle);
      if (!was || was.ops !== p.ops || was.x !== p.x || was.y !== p.y || was.w !== p.w || was.h !== p.h) {
        changed = p; // the list is bottom first: the last changed is the topmost
      }
      next.set(p.handle, { ops: p.ops, x: p.x, y: p.y, w: p.w, h: p.h });
    }
    seen = next;
    if (changed) followed = changed;
    else if (followed && !next.has(followed.handle)) followed = list.length ? list[list.length - 1] : null;
    if (changed || !followed) follow(followed);
  }

  zoom.addEventListener('click', () => {
    const on = root.dataset.zoom !== 'on';
    root.dataset.zoom = on ? 'on' : 'off';
    zoom.setAttribute('aria-pressed', String(on));
    zoom.textContent = on ? 'Fit' : 'Zoom';
    page.setZoom(on);
    if (on) follow(followed);
    page.focusFrame();
  });

  return {
    closePanels: () => { for (const p of panels) p.hidden = true; },
    panelsChanged,
  };
};
