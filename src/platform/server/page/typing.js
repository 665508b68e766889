// The page's input method in front of the program: a text-entry bar (a real input, so soft
// keyboards, IMEs, dead keys, dictation, selection and correction all work) whose text goes
// to the program as one key per character and then Enter; Continue sends Space; paste on
// the frame types the clipboard's text (at most 200 characters, no line breaks or control
// characters, no Enter), as does the Paste button through paste(text). The frame's keyboard
// focus is a hidden field (#keys): app.js sends its plain keys and stops them there, so only
// what an input method or a dead key composes reaches the field, and that is typed from it
// as keys once committed (or, holding a character that cannot be typed, moved whole into the
// text entry). Only the characters of Windows-1252 (the database's names) can be typed; any
// other gets a short notice instead of being sent. window.VentraskTyping(page) wires it to
// the page: page.sendKey(name), page.focusFrame().
'use strict';

window.VentraskTyping = function (page) {
  const MAX_PASTE = 200;
  // Windows-1252's characters in 0x80-0x9F; the rest of it is Latin-1 without its C1 controls.
  const HIGH = new Set(Array.from('€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ'));
  const bar = document.getElementById('entry');
  const text = document.getElementById('entry-text');
  const cont = document.getElementById('entry-continue');
  const toast = document.getElementById('toast');
  const keys = document.getElementById('keys');
  const touch = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  // Opened from the keyboard button: it stays until closed, whatever the program waits for.
  let pinned = false;
  let waiting = '';
  let toastTimer = 0;

  function typeable(ch) {
    const c = ch.codePointAt(0);
    return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c <= 0xff) || HIGH.has(ch);
  }

  function notice(message) {
    toast.textContent = message;
    toast.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => { toast.hidden = true; }, 6000);
  }

  function cannotType(ch) {
    notice(ch + ' cannot be typed: the database\'s names hold only Western European letters');
  }

  // The first character that cannot be typed, or null.
  function firstUntypable(chars) {
    for (const ch of chars) if (!typeable(ch)) return ch;
    return null;
  }

  // Not a control character (C0, DEL or C1): line breaks and the like are dropped.
  function printable(ch) {
    const c = ch.codePointAt(0);
    return c >= 0x20 && c !== 0x7f && !(c >= 0x80 && c < 0xa0);
  }

  function sendText(chars) {
    for (const ch of chars) page.sendKey(ch === ' ' ? 'Space' : ch);
  }

  function show(open) {
    bar.hidden = !open;
    document.documentElement.dataset.entry = open ? 'shown' : 'hidden';
    page.relayout();
  }

  // The program's wait, from each ready: a touch device shows the bar whenever a key is
  // wanted, and hides it again at a wait for a click unless the user opened it.
  function setWaiting(w) {
    waiting = w || '';
    const wantsKey = waiting === 'key' || waiting === 'key or click';
    cont.hidden = !wantsKey;
    if (pinned) return;
    if (touch && wantsKey && bar.hidden) show(true);
    else if (touch && waiting === 'click' && !bar.hidden && document.activeElement !== text) show(false);
  }

  function open() {
    pinned = true;
    show(true);
    text.focus();
  }

  function close() {
    pinned = false;
    show(false);
    page.focusFrame();
  }

  bar.addEventListener('submit', (event) => {
    event.preventDefault();
    const chars = Array.from(text.value.replace(/[\r\n\t]/g, ' '));
    const bad = firstUntypable(chars);
    if (bad !== null) {
      cannotType(bad);
      return;
    }
    sendText(chars);
    page.sendKey('Enter');
    text.value = '';
    // On a phone the soft keyboard goes, so that what the text leads to can be seen; the bar
    // comes back at the next wait for a key.
    if (touch && !pinned) text.blur();
  });
  cont.addEventListener('click', () => page.sendKey('Space'));
  document.getElementById('entry-close').addEventListener('click', close);
  // The entry's keys are its own, never the program's.
  text.addEventListener('keydown', (event) => event.stopPropagation());

  // What lands in the frame's field outside a composition (a committed composition, a
  // dead key's character, dictation) is typed and the field emptied again; a text holding a
  // character that cannot be typed goes whole into the text entry, to be mended there.
  let composing = false;
  function typeFromField() {
    if (composing || keys.value === '') return;
    const chars = Array.from(keys.value).filter(printable);
    keys.value = '';
    const bad = firstUntypable(chars);
    if (bad === null) {
      sendText(chars);
      return;
    }
    pinned = true;
    show(true);
    text.value += chars.join('');
    text.focus();
    text.setSelectionRange(text.value.length, text.value.length);
    cannotType(bad);
  }
  keys.addEventListener('compositionstart', () => { composing = true; });
  keys.addEventListener('compositionend', () => {
    composing = false;
    // Once the browser has finished with the composition, so that it is not cut short.
    setTimeout(typeFromField, 0);
  });
  keys.addEventListener('input', (event) => {
    // An undo in the field would bring back text already typed.
    if (event.inputType && event.inputType.startsWith('history')) {
      keys.value = '';
      return;
    }
    if (!event.isComposing) typeFromField();
  });

  // Pasted text is typed, without Enter: line breaks and control characters dropped, at
  // most MAX_PASTE characters; the first one Windows-1252 lacks gets the notice.
  function paste(data) {
    const chars = Array.from(data).filter(printable).slice(0, MAX_PASTE);
    const bad = firstUntypable(chars);
    if (bad !== null) cannotType(bad);
    sendText(chars.filter(typeable));
  }

  // Paste on the frame (anywhere but in a form field; the frame's own field is the frame).
  document.addEventListener('paste', (event) => {
    const target = event.target;
    if (target !== keys && target && target.closest && target.closest('input, textarea, form')) return;
    const data = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    event.preventDefault();
    paste(data);
  });

  return { typeable, cannotType, notice, paste, setWaiting, open, close, touch, shown: () => !bar.hidden };
};
