// The site's page: every bench's live state from the site's server, kept up
// to date over a WebSocket. The server words everything in this browser's
// language; this script only lays the words out, as text, never as markup.
'use strict';

(() => {
  const language = (() => {
    const preferred = (navigator.languages && navigator.languages[0]) || navigator.language || 'en';
    return preferred.toLowerCase().startsWith('ja') ? 'ja' : 'en';
  })();
  document.documentElement.lang = language;

  const $ = (id) => document.getElementById(id);
  const state = {
    words: null,         // the page's own words, from the server
    site: null,          // the heading and the database's state
    order: [],           // the benches' names, those that need someone first
    benches: new Map(),  // name -> the bench as the server sent it
    heartbeatMs: 5000,
    lastHeard: 0,
    lostAt: null,        // when the server was lost; null while it is heard
    retryMs: 1000,
    socket: null,
  };

  // An element with a class and a text; the text is never read as markup.
  function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text) e.textContent = text;
    return e;
  }

  // The server's "%1" filled in; a function as replacement, so that "$&" in
  // a name stays as it is.
  function fill(template, value) {
    return template.replace('%1', () => value);
  }

  function clock(date) {
    return date.toLocaleTimeString(language === 'ja' ? 'ja-JP' : 'en-GB',
                                   { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });
  }

  function currentBench() {
    const hash = location.hash.slice(1);
    if (!hash) return null;
    try {
      return decodeURIComponent(hash);
    } catch (e) {
      return null;
    }
  }

  // The lines a bench shows, on its tile and above its cables.
  function benchLines(bench, into) {
    const page = bench.page;
    if (page.needs) into.append(element('span', 'needs', page.needs));
    into.append(element('span', 'doing', page.doing));
    if (page.today) into.append(element('span', 'today', page.today));
    if (page.flagged) into.append(element('span', 'flagged', page.flagged));
    if (page.image) into.append(element('span', 'image' + (bench.other_image ? ' other' : ''), page.image));
  }

  function benchTile(bench) {
    const page = bench.page;
    const tile = element('button', 'bench look-' + page.look + (page.needs_someone ? ' needs-someone' : ''));
    tile.type = 'button';
    tile.dataset.station = bench.station;
    tile.title = fill(state.words.open, bench.station);
    tile.append(element('span', 'name', bench.station));
    benchLines(bench, tile);
    tile.addEventListener('click', () => {
      location.hash = '#' + encodeURIComponent(bench.station);
    });
    return tile;
  }

  function cableTile(cable) {
    const tile = element('div', 'cable look-' + cable.look);
    const name = element('span', 'cable-name', cable.short_name);
    name.title = cable.name;
    tile.append(name, element('span', 'state', cable.state));
    if (cable.percent >= 0) {
      const bar = element('progress', 'progress');
      bar.max = 100;
      bar.value = cable.percent;
      tile.append(bar);
    }
    if (cable.detail) tile.append(element('span', 'detail', cable.detail));
    if (cable.hint) tile.append(element('span', 'hint', cable.hint));
    if (cable.counts) tile.append(element('span', 'counts', cable.counts));
    return tile;
  }

  function renderSite() {
    const focused = document.activeElement && document.activeElement.dataset
      ? document.activeElement.dataset.station : undefined;
    const tiles = [];
    for (const name of state.order) {
      const bench = state.benches.get(name);
      if (bench) tiles.push(benchTile(bench));
    }
    $('benches').replaceChildren(...tiles);
    $('empty').textContent = state.words.no_benches;
    $('empty').hidden = tiles.length > 0;
    if (focused !== undefined) {
      for (const tile of tiles) if (tile.dataset.station === focused) tile.focus();
    }
  }

  function renderBench(name) {
    const bench = state.benches.get(name);
    $('bench-title').textContent = fill(state.words.cables_of, name);
    const summary = $('bench-summary');
    summary.replaceChildren();
    summary.className = 'summary';
    if (!bench) {
      $('bench-empty').textContent = state.words.gone;
      $('bench-empty').hidden = false;
      $('cables').replaceChildren();
      return;
    }
    summary.className = 'summary look-' + bench.page.look + (bench.page.needs_someone ? ' needs-someone' : '');
    benchLines(bench, summary);
    const tiles = bench.page.tiles.map(cableTile);
    $('cables').replaceChildren(...tiles);
    $('bench-empty').textContent = state.words.no_cables;
    $('bench-empty').hidden = tiles.length > 0;
  }

  function render() {
    const words = state.words;
    if (!words) return;
    document.title = words.title;
    $('title').textContent = words.title;
    $('back').textContent = words.back;
    $('heading').textContent = state.site.heading;

    const server = $('server');
    server.hidden = state.lostAt === null;
    server.textContent = state.lostAt === null ? '' : fill(words.lost, clock(state.lostAt));
    const database = $('database');
    // The database's absence, or how it is read when it cannot tell of changes.
    const note = state.site.database_up ? state.site.reading || '' : state.site.database || '';
    database.hidden = !note;
    database.textContent = note;
    // What is shown may be old: the server is lost, or its database.
    $('main').classList.toggle('old', state.lostAt !== null || !state.site.database_up);
    document.body.dataset.server = state.lostAt === null ? 'live' : 'lost';

    const name = currentBench();
    $('site').hidden = name !== null;
    $('bench').hidden = name === null;
    if (name === null) renderSite();
    else renderBench(name);
  }

  function take(message) {
    if (message.type === 'site') {
      state.words = message.words;
      state.heartbeatMs = message.heartbeat_ms || 5000;
      state.benches = new Map();
      state.lostAt = null;
      state.retryMs = 1000;
    } else if (message.type !== 'update') {
      return;
    }
    for (const bench of message.benches) state.benches.set(bench.station, bench);
    for (const name of message.removed || []) state.benches.delete(name);
    state.order = message.order;
    state.site = message.site;
    render();
  }

  function lost() {
    if (state.lostAt === null && state.words) state.lostAt = new Date();
    render();
    if (!state.words) document.body.dataset.server = 'lost';
    setTimeout(connect, state.retryMs);
    state.retryMs = Math.min(state.retryMs * 2, 5000);
  }

  function connect() {
    const url = new URL('live', location.href);
    url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
    url.search = '?lang=' + language;
    url.hash = '';
    const socket = new WebSocket(url.href);
    state.socket = socket;
    state.lastHeard = Date.now();
    socket.addEventListener('message', (event) => {
      if (socket !== state.socket) return;
      state.lastHeard = Date.now();
      let message;
      try {
        message = JSON.parse(event.data);
      } catch (e) {
        return;
      }
      take(message);
    });
    socket.addEventListener('close', () => {
      if (socket !== state.socket) return;
      state.socket = null;
      lost();
    });
  }

  // A server that stops talking without closing (a network gone, a machine
  // asleep) is lost all the same after three heartbeats unheard.
  function watch() {
    const socket = state.socket;
    if (socket && socket.readyState === WebSocket.OPEN && state.words &&
        Date.now() - state.lastHeard > 3 * state.heartbeatMs) {
      state.socket = null;
      socket.close();
      lost();
    }
    setTimeout(watch, Math.min(1000, state.heartbeatMs / 2));
  }

  $('back').addEventListener('click', () => {
    location.hash = '';
  });
  window.addEventListener('hashchange', () => {
    render();
    window.scrollTo(0, 0);
  });
  connect();
  watch();
})();
