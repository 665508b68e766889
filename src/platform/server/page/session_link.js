// The page's hold on its session across sockets: the token the server sends first on every
// socket is kept in sessionStorage (so per tab, through reloads and Back/Forward) and
// presented when the page connects again; a socket lost without the session's end is
// replaced by itself, after 1, 2, 4 ... at most 30 s, with the wait said in plain words. The
// page leaves its socket on pagehide (so the back-forward cache may keep it) and comes back
// on pageshow. An address refused for too many unknown tokens (429 on the probe) waits the
// server's Retry-After and tries again with the same token. window.VentraskSessionLink(page)
// wires it: page.connect(), page.isOpen().
'use strict';

window.VentraskSessionLink = function (page) {
  const KEY = 'ventrask.session';
  const state = document.getElementById('link-state');
  let delay = 0;
  let timer = 0;
  let presented = '';

  function stored() {
    try {
      return sessionStorage.getItem(KEY) || '';
    } catch (e) {
      return '';
    }
  }

  function store(token) {
    try {
      if (token) sessionStorage.setItem(KEY, token);
      else sessionStorage.removeItem(KEY);
    } catch (e) {
      // Storage refused (a private mode): the session lives as long as its socket.
    }
  }

  function say(text) {
    state.textContent = text;
    document.documentElement.dataset.link = text === '' ? 'up' : 'retrying';
  }

  // The session's address, with the token to resume when there is one.
  function url() {
    const u = new URL('session', window.location.href);
    u.protocol = u.protocol === 'https:' ? 'wss:' : 'ws:';
    u.hash = '';
    presented = stored();
    u.search = presented ? '?token=' + encodeURIComponent(presented) : '';
    return u.href;
  }

  // The first message of every socket. A different token than the one presented means the
  // earlier session is gone (the server restarted, or the resume time passed).
  function tokenCame(token) {
    const lost = presented !== '' && token !== presented;
    store(token);
    presented = token;
    delay = 0;
    say('');
    return lost;
  }

  // The socket went while the session goes on: try again, later each time.
  function retry() {
    clearTimeout(timer);
    if (!stored()) return false;
    delay = delay === 0 ? 1 : Math.min(30, delay * 2);
    let left = delay;
    const tick = () => {
      if (left <= 0) {
        say('Connecting again to the Ventrask server…');
        page.connect();
        return;
      }
      say('The connection to the server was lost; trying again in ' + left + ' s.');
      left -= 1;
      timer = setTimeout(tick, 1000);
    };
    tick();
    return true;
  }

  // The plain /session probe, with the token the socket presented: the server then says
  // whether this address may present a token now (429) rather than only whether it upgrades.
  function probeUrl() {
    return 'session' + (presented ? '?token=' + encodeURIComponent(presented) : '');
  }

  // Refused for too many unknown tokens from this address (the user's or others' behind the
  // same address): wait what the server asked, then try again with the same token, which may
  // still be real.
  function waitRefused(seconds) {
    clearTimeout(timer);
    let left = Math.min(120, Math.max(1, Math.ceil(seconds) || 10));
    const tick = () => {
      if (left <= 0) {
        say('Connecting again to the Ventrask server…');
        page.connect();
        return;
      }
      say('Too many attempts to go back to an old session came from this address, so the ' +
        'server is not taking them for a moment; trying again in ' + left + ' s.');
      document.documentElement.dataset.link = 'refused';
      left -= 1;
      timer = setTimeout(tick, 1000);
    };
    tick();
  }

  function forget() {
    clearTimeout(timer);
    delay = 0;
    store('');
    presented = '';
    say('');
  }

  window.addEventListener('pagehide', () => {
    clearTimeout(timer);
    page.leave();
  });
  window.addEventListener('pageshow', (event) => {
    // Restored from the back-forward cache: the socket was left at pagehide.
    if (event.persisted && !page.isOpen()) page.connect();
  });
  // A network back, or a laptop woken: no need to wait out the delay.
  window.addEventListener('online', () => {
    if (timer && !page.isOpen()) {
      clearTimeout(timer);
      page.connect();
    }
  });

  return { url, probeUrl, tokenCame, retry, waitRefused, forget, hasToken: () => stored() !== '' };
};
