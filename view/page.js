'use strict';
// The preview page: one layer at a time, seen from above, the machine's
// centre in the middle. The data comes from the elements #summary-data (JSON)
// and #layer-data (one JSON line per layer, its path as base64 runs).
(function () {
  const COLOUR = {
    bed: '#fcfaf4', extrusion: '#1f5fbf', travel: '#e68200', original: '#bebebe',
    mark: '#d600a0', band: '#8a8778', centre: '#3b3a36', turnLowered: '#00a3a3',
  };
  const SPEED_BAND = 25, FLOW_BAND = 5;  // the override bands' radii
  // The head's speed over the slicer's in quarter octaves, -4 (half or
  // slower) to 4 (twice or faster); 5: no speed asked. Diverging from
  // green (right): blue too slow, red too fast.
  const SPEED_BAND_LIMIT = 4;
  const SPEED_COLOURS = ['#1d1a5e', '#313695', '#4575b4', '#74add1', '#1a9850', '#fdae61', '#f46d43', '#d73027', '#a50026'];
  const NO_SPEED_COLOUR = '#8a8778';
  // The slicer's feature types (;TYPE:), one colour each, in their order.
  const FEATURE_COLOURS = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#17becf', '#8c564b',
    '#e377c2', '#bcbd22', '#7f7f7f', '#393b79', '#637939'];
  const NO_FEATURE_COLOUR = '#5c5b55';
  const KINDS = ['off the original\u2019s path', 'travel off the original\u2019s path',
    'turn over 90\u00b0', 'G92 rename', 'no layer in the original'];

  const summary = JSON.parse(document.getElementById('summary-data').textContent);
  const layerText = document.getElementById('layer-data').textContent.split('\n').filter((s) => s.length);
  const parsed = new Map();
  function layer(i) {
    if (!parsed.has(i)) parsed.set(i, JSON.parse(layerText[i]));
    return parsed.get(i);
  }

  // Runs: kind, speed and flow in tenths, speed band, feature plus one, count, then zigzag
  // varint steps in thousandths of a unit. A kind of 2 or 3 (travel or
  // extrusion) goes on from the last run's last point in its factors: its
  // band, the count after that point, the steps.
  const decoded = new Map();
  function decodeRuns(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    let at = 0;
    const varint = () => {
      let v = 0, scale = 1, b;
      do { b = bytes[at++]; v += (b & 127) * scale; scale *= 128; } while (b & 128 && at < bytes.length);
      return v;
    };
    const signed = () => { const u = varint(); return u % 2 ? -(u + 1) / 2 : u / 2; };
    const runs = [];
    let x = 0, y = 0;
    while (at < bytes.length) {
      const kind = varint(), last = runs[runs.length - 1];
      const continues = (kind & 2) !== 0 && last !== undefined;
      const speed = continues ? last.speed : varint() / 10, flow = continues ? last.flow : varint() / 10;
      const band = varint() - SPEED_BAND_LIMIT;
      const feature = continues ? last.feature : varint() - 1;
      const count = varint() + (continues ? 1 : 0);
      const xs = new Float64Array(count), ys = new Float64Array(count);
      let i = 0;
      if (continues) { xs[0] = x / 1000; ys[0] = y / 1000; i = 1; } else { x = y = 0; }
      for (; i < count; ++i) { x += signed(); y += signed(); xs[i] = x / 1000; ys[i] = y / 1000; }
      const turnLowered = continues ? last.turnLowered : (kind & 4) !== 0;
      runs.push({ extrusion: kind % 2 === 1, speed, flow, band, feature, turnLowered, xs, ys });
    }
    return runs;
  }
  // Move ends: the line's step shifted left with the extrusion bit, then
  // radius and angle steps in thousandths (of a unit, of a degree).
  function decodeMoves(text) {
    const binary = atob(text);
    let at = 0;
    const varint = () => {
      let v = 0, scale = 1, b;
      do { b = binary.charCodeAt(at++); v += (b & 127) * scale; scale *= 128; } while (b & 128 && at < binary.length);
      return v;
    };
    const signed = () => { const u = varint(); return u % 2 ? -(u + 1) / 2 : u / 2; };
    const moves = [];
    let line = 0, radius = 0, angle = 0;
    while (at < binary.length) {
      const word = varint();
      line += Math.floor(word / 2);
      radius += signed();
      angle += signed();
      const r = radius / 1000, a = angle / 1000, t = a * Math.PI / 180;
      moves.push({ line, radius: r, angle: a, extrusion: word % 2 === 1, x: r * Math.cos(t), y: r * Math.sin(t) });
    }
    return moves;
  }
  function movesOf(i) {
    const key = 'm' + i;
    if (!decoded.has(key)) {
      if (decoded.size > 16) decoded.delete(decoded.keys().next().value);
      const text = layer(i).m;
      decoded.set(key, text ? decodeMoves(text) : []);
    }
    return decoded.get(key);
  }
  function runsOf(i, which) {
    const key = which + i;
    if (!decoded.has(key)) {
      if (decoded.size > 16) decoded.delete(decoded.keys().next().value);
      const text = layer(i)[which];
      decoded.set(key, text ? decodeRuns(text) : []);
    }
    return decoded.get(key);
  }

  const $ = (id) => document.getElementById(id);
  const canvas = $('bed'), ctx = canvas.getContext('2d');
  const slider = $('layer-slider'), number = $('layer-number');
  const count = layerText.length;
  // The view: the point at the canvas's centre and the distance from there
  // to its edge, in units.
  // The whole bed: its radius where the file gives one, else the print's.
  function wholeBed() {
    const radius = summary.bedRadius > 0 ? summary.bedRadius
      : Math.max(summary.extent || 0, summary.exact ? 1 : SPEED_BAND);
    return { x: 0, y: 0, radius: radius * 1.05 };
  }
  function fitPrint() {
    const b = summary.printBox;
    if (!b) return wholeBed();
    const half = Math.max(b[2] - b[0], b[3] - b[1]) / 2;
    return { x: (b[0] + b[2]) / 2, y: (b[1] + b[3]) / 2, radius: Math.max(1, half * 1.15) };
  }
  const state = { layer: 0, move: 0, colour: 'kind', travel: true, selected: -1, view: fitPrint(), size: 100, pointer: null };
  const UNIT = summary.unit || 'mm';

  function fmt(v, digits) { return Number(v).toLocaleString('en-US', { maximumFractionDigits: digits }); }
  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // 1 h 02 min, 12 min 05 s, 4.5 s.
  function duration(seconds) {
    const two = (v) => String(v).padStart(2, '0');
    const s = Math.round(seconds);
    if (s >= 3600) return Math.floor(s / 3600) + ' h ' + two(Math.floor(s / 60) % 60) + ' min';
    if (s >= 60) return Math.floor(s / 60) + ' min ' + two(s % 60) + ' s';
    return fmt(seconds, 1) + ' s';
  }

  function fillSummary() {
    $('title').textContent = 'orvane-view \u2014 ' + summary.file;
    const f = $('figures');
    const add = (label, value, warn) => {
      const s = el('span', warn ? 'warn' : '');
      s.append(label + ' ', el('b', '', value));
      f.append(s);
    };
    add('layers', fmt(summary.layers, 0));
    add('largest radius', fmt(summary.extent, 2));
    add('segment lines', fmt(summary.motionLines, 0));
    add('filament', fmt(summary.filament, 3) + ' (with the flow factors ' + fmt(summary.filamentWithFlow, 3) + ')');
    if (summary.original !== null) {
      add('original ' + summary.original, 'filament ' + fmt(summary.originalFilament, 3) + ', ' +
        fmt(summary.comparedLayers, 0) + ' of ' + fmt(summary.layers, 0) + ' layers compared');
    } else {
      add('original', 'none (' + summary.originalNote + ')');
    }
    const untimed = (moves) => (moves > 0 ? ' (' + fmt(moves, 0) + ' moves without a feed rate left out)' : '');
    let time = duration(summary.seconds) + ' on the polar machine' + untimed(summary.untimedMoves);
    if (summary.original !== null) {
      time += '; the original ' + duration(summary.originalSeconds) + ' on a Cartesian one' +
        untimed(summary.originalUntimedMoves);
      if (summary.originalSeconds > 0) time += ', ' + (summary.seconds / summary.originalSeconds).toFixed(2) + '\u00d7 that';
    }
    add('print time (planned cruise, no acceleration)', time);
    if (summary.speedSpread) {
      add('head speed over the ' + (summary.original !== null ? 'slicer\u2019s' : 'file\u2019s own F') + ', p5 / median / p95',
        summary.speedSpread.map((v) => v.toFixed(2)).join(' / '));
    }
    add('marked places', fmt(summary.markCount, 0), summary.markCount > 0);
  }

  function layout() {
    const stage = $('stage');
    const size = Math.max(100, Math.floor(Math.min(stage.clientWidth, stage.clientHeight) - 16));
    const ratio = window.devicePixelRatio || 1;
    canvas.style.width = canvas.style.height = size + 'px';
    canvas.width = canvas.height = Math.round(size * ratio);
    state.size = size;
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  }

  function scale() { return state.size / 2 / state.view.radius; }
  function sx(x) { return state.size / 2 + (x - state.view.x) * scale(); }
  function sy(y) { return state.size / 2 - (y - state.view.y) * scale(); }

  function speedColour(run) {
    return SPEED_COLOURS[run.band + SPEED_BAND_LIMIT] || NO_SPEED_COLOUR;
  }

  function factorColour(run) {
    // Speed 100 % (blue) to 300 % (red); flow 100 % (blue) down to 25 % (red).
    const t = state.colour === 'factor' ? (run.speed - 100) / 200 : (100 - run.flow) / 75;
    const c = Math.min(1, Math.max(0, t));
    return 'hsl(' + Math.round(220 - 220 * c) + ', 75%, 45%)';
  }

  function strokeRuns(runs, style) {
    // One path per colour keeps a dense layer quick to draw.
    const groups = new Map();
    for (const run of runs) {
      const key = style(run);
      if (key === null) continue;
      if (!groups.has(key)) groups.set(key, []);
      groups.get(key).push(run);
    }
    for (const [key, group] of groups) {
      const [colour, width, dash] = key.split('|');
      ctx.strokeStyle = colour;
      ctx.lineWidth = Number(width);
      ctx.setLineDash(dash ? [4, 3] : []);
      ctx.beginPath();
      for (const run of group) {
        ctx.moveTo(sx(run.xs[0]), sy(run.ys[0]));
        for (let i = 1; i < run.xs.length; ++i) ctx.lineTo(sx(run.xs[i]), sy(run.ys[i]));
      }
      ctx.stroke();
    }
    ctx.setLineDash([]);
  }

  function circle(r, colour, dash) {
    ctx.strokeStyle = colour;
    ctx.lineWidth = 1;
    ctx.setLineDash(dash);
    ctx.beginPath();
    ctx.arc(sx(0), sy(0), r * scale(), 0, 2 * Math.PI);
    ctx.stroke();
    ctx.setLineDash([]);
  }

  // A circle's label, drawn over the print with a thin halo of the bed's
  // colour: no line hides it, and it hides little of the drawing.
  function circleLabel(r, colour, label) {
    ctx.font = '11px system-ui, sans-serif';
    const x = sx(0) + r * scale() * 0.7071 + 3, y = sy(0) - r * scale() * 0.7071 - 3;
    ctx.lineJoin = 'round';
    ctx.lineWidth = 2.5;
    ctx.strokeStyle = COLOUR.bed;
    ctx.strokeText(label, x, y);
    ctx.fillStyle = colour;
    ctx.fillText(label, x, y);
  }

  // A bar of a round length, about a sixth of the canvas wide.
  function scaleBar() {
    const wanted = state.size / 6 / scale();
    const power = Math.pow(10, Math.floor(Math.log10(wanted)));
    const length = [1, 2, 5, 10].map((f) => f * power).filter((l) => l <= wanted).pop();
    const x = 14, y = state.size - 14, w = length * scale();
    ctx.font = '12px system-ui, sans-serif';
    const note = summary.extent > 0 ? 'circle: the largest radius, ' + fmt(summary.extent, 2) : '';
    ctx.fillStyle = 'rgba(252, 250, 244, 0.85)';
    ctx.fillRect(x - 6, y - 20, w + 26 + ctx.measureText(note).width, 26);
    ctx.strokeStyle = COLOUR.centre;
    ctx.lineWidth = 2;
    ctx.beginPath();
    ctx.moveTo(x, y - 5); ctx.lineTo(x, y); ctx.lineTo(x + w, y); ctx.lineTo(x + w, y - 5);
    ctx.stroke();
    ctx.fillStyle = COLOUR.centre;
    ctx.fillText(fmt(length, 6) + ' ' + UNIT, x + 4, y - 6);
    ctx.fillText(note, x + w + 14, y);
  }

  // Marks closer than this on the canvas are drawn as one group (pixels).
  const GROUP_PIXELS = 14;
  function groupsOf(marks) {
    const groups = [];
    marks.forEach((m, i) => {
      const x = sx(m[2]), y = sy(m[3]);
      const g = groups.find((h) => Math.hypot(h.x - x, h.y - y) < GROUP_PIXELS);
      if (g) g.members.push(i);
      else groups.push({ x, y, members: [i] });
    });
    return groups;
  }

  function ring(x, y, radius, width) {
    ctx.strokeStyle = COLOUR.mark;
    ctx.lineWidth = width;
    ctx.beginPath();
    ctx.arc(x, y, radius, 0, 2 * Math.PI);
    ctx.stroke();
  }

  function drawMarks() {
    const marks = layer(state.layer).marks;
    ctx.fillStyle = COLOUR.mark;
    ctx.font = '600 12px system-ui, sans-serif';
    for (const g of groupsOf(marks)) {
      const n = g.members.length;
      ring(g.x, g.y, n > 1 ? 11 : 8, 2);
      const first = g.members[0] + 1, last = g.members[n - 1] + 1;
      const label = n === 1 ? String(first) : (last - first + 1 === n ? first + '\u2013' + last : first + '\u2026') + ' (' + n + ')';
      ctx.fillText(label, g.x + 11, g.y - 11);
    }
    const m = marks[state.selected];
    if (m) ring(sx(m[2]), sy(m[3]), 14, 3);
  }

  function draw() {
    const size = state.size;
    ctx.fillStyle = COLOUR.bed;
    ctx.fillRect(0, 0, size, size);
    if (!count) {
      ctx.fillStyle = COLOUR.centre;
      ctx.font = '16px system-ui, sans-serif';
      ctx.textAlign = 'center';
      ctx.fillText('No moves in this file: nothing to draw.', size / 2, size / 2);
      ctx.textAlign = 'start';
      return;
    }
    if (summary.bedRadius > 0) circle(summary.bedRadius, COLOUR.band, []);
    // Exact mode writes no override bands.
    if (!summary.exact) {
      circle(SPEED_BAND, COLOUR.band, [6, 4]);
      circle(FLOW_BAND, COLOUR.band, [2, 3]);
    }
    if (summary.extent > 0) circle(summary.extent, COLOUR.centre, []);
    ctx.strokeStyle = COLOUR.centre;
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(sx(0) - 6, sy(0)); ctx.lineTo(sx(0) + 6, sy(0));
    ctx.moveTo(sx(0), sy(0) - 6); ctx.lineTo(sx(0), sy(0) + 6);
    ctx.stroke();

    strokeRuns(runsOf(state.layer, 'o'), () => COLOUR.original + '|4');
    // Stepping through the moves, the layer stays faint under the moves so far.
    ctx.globalAlpha = state.move > 0 ? 0.25 : 1;
    strokeRuns(runsOf(state.layer, 'd'), (run) => {
      if (!run.extrusion) return state.travel ? (state.colour === 'speed' ? speedColour(run) : COLOUR.travel) + '|1|dash' : null;
      if (state.colour === 'speed') return speedColour(run) + '|1.5';
      if (state.colour === 'feature') return featureColour(run.feature) + '|1.5';
      if (state.colour === 'kind') return (run.turnLowered ? COLOUR.turnLowered : COLOUR.extrusion) + '|1.5';
      return factorColour(run) + '|1.5';
    });
    ctx.globalAlpha = 1;
    if (state.move > 0) drawMovesSoFar();

    if (!summary.exact) {
      circleLabel(SPEED_BAND, COLOUR.band, 'speed band r < ' + SPEED_BAND);
      circleLabel(FLOW_BAND, COLOUR.band, 'flow band r < ' + FLOW_BAND);
    }
    if (summary.bedRadius > 0) circleLabel(summary.bedRadius, COLOUR.band, 'bed r ' + fmt(summary.bedRadius, 2));
    drawMarks();
    scaleBar();
  }

  function featureColour(feature) {
    return feature >= 0 ? FEATURE_COLOURS[feature % FEATURE_COLOURS.length] : NO_FEATURE_COLOUR;
  }

  // The moves of the layer up to the slider's, the head at the last, the
  // radius it stands at and, in a dial, the bed's angle.
  function drawMovesSoFar() {
    const moves = movesOf(state.layer), upTo = Math.min(state.move, moves.length);
    if (!upTo) return;
    for (const extrusion of [false, true]) {
      ctx.strokeStyle = extrusion ? COLOUR.extrusion : COLOUR.travel;
      ctx.lineWidth = extrusion ? 2 : 1;
      ctx.setLineDash(extrusion ? [] : [4, 3]);
      ctx.beginPath();
      for (let i = 1; i < upTo; ++i) {
        if (moves[i].extrusion !== extrusion) continue;
        ctx.moveTo(sx(moves[i - 1].x), sy(moves[i - 1].y));
        ctx.lineTo(sx(moves[i].x), sy(moves[i].y));
      }
      ctx.stroke();
    }
    ctx.setLineDash([]);
    const head = moves[upTo - 1];
    ctx.strokeStyle = COLOUR.mark;
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(sx(0), sy(0));
    ctx.lineTo(sx(head.x), sy(head.y));
    ctx.stroke();
    ctx.fillStyle = COLOUR.mark;
    ctx.beginPath();
    ctx.arc(sx(head.x), sy(head.y), 5, 0, 2 * Math.PI);
    ctx.fill();
    const cx = state.size - 44, cy = 44, r = 30, t = head.angle * Math.PI / 180;
    ctx.fillStyle = 'rgba(252, 250, 244, 0.9)';
    ctx.fillRect(cx - r - 8, cy - r - 8, 2 * r + 16, 2 * r + 30);
    circleAt(cx, cy, r);
    ctx.beginPath();
    ctx.moveTo(cx, cy);
    ctx.lineTo(cx + r * Math.cos(t), cy - r * Math.sin(t));
    ctx.stroke();
    ctx.font = '11px system-ui, sans-serif';
    ctx.textAlign = 'center';
    ctx.fillStyle = COLOUR.centre;
    ctx.fillText('bed ' + fmt(((head.angle % 360) + 360) % 360, 1) + '°', cx, cy + r + 16);
    ctx.textAlign = 'start';
  }

  function circleAt(x, y, r) {
    ctx.strokeStyle = COLOUR.centre;
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.arc(x, y, r, 0, 2 * Math.PI);
    ctx.stroke();
    ctx.strokeStyle = COLOUR.mark;
    ctx.lineWidth = 2;
  }

  // Where the pointer is on the bed, in the printer's terms and the slicer's.
  function showPointer(e) {
    const rect = canvas.getBoundingClientRect();
    const x = state.view.x + (e.clientX - rect.left - state.size / 2) / scale();
    const y = state.view.y - (e.clientY - rect.top - state.size / 2) / scale();
    const angle = (Math.atan2(y, x) * 180 / Math.PI + 360) % 360;
    const digits = Math.max(0, Math.min(6, Math.ceil(-Math.log10(1 / scale())) + 1));
    $('pointer').textContent = 'radius ' + Math.hypot(x, y).toFixed(digits) + ' \u00b7 angle ' + angle.toFixed(2) +
      '\u00b0 \u00b7 X ' + x.toFixed(digits) + ' Y ' + y.toFixed(digits);
    $('pointer').hidden = false;
  }

  function showInfo() {
    if (!count) {
      $('layer-info').textContent = 'No moves in this file: no layers to show.';
      $('marks').replaceChildren(el('li', '', 'none'));
      return;
    }
    const l = layer(state.layer);
    let original = 'no original';
    if (summary.original !== null) original = l.compared ? 'compared with the original' : 'no layer at this height in the original';
    $('layer-info').textContent = 'Z ' + fmt(l.z, 4) + ' \u00b7 ' + duration(l.seconds || 0) + ' \u00b7 lines ' +
      fmt(l.first, 0) + '\u2013' + fmt(l.last, 0) + ' \u00b7 ' + fmt(l.motions, 0) + ' motions \u00b7 ' + original;
    showMoveInfo();
    const list = $('marks');
    list.replaceChildren();
    l.marks.forEach((m, i) => {
      const item = el('li', i === state.selected ? 'selected' : '');
      item.append(el('span', 'n', String(i + 1)), ' ' + m[4]);
      item.title = KINDS[m[0]];
      item.addEventListener('click', () => selectMark(state.layer, i));
      list.append(item);
    });
    if (!l.marks.length) list.append(el('li', '', 'none in this layer'));
  }

  function showMoveInfo() {
    const moves = movesOf(state.layer);
    const moveSlider = $('move-slider');
    moveSlider.max = String(moves.length);
    moveSlider.value = String(state.move);
    moveSlider.disabled = !moves.length;
    const stride = moves.length && layer(state.layer).motions > moves.length ? ' (every ' +
      fmt(Math.round(layer(state.layer).motions / moves.length), 0) + 'th)' : '';
    if (state.move === 0) {
      $('move-info').textContent = 'whole layer; ' + fmt(moves.length, 0) + ' moves to step through' + stride;
      return;
    }
    const m = moves[Math.min(state.move, moves.length) - 1];
    $('move-info').textContent = 'move ' + fmt(state.move, 0) + ' of ' + fmt(moves.length, 0) + stride + ' \u00b7 line ' +
      fmt(m.line, 0) + ' \u00b7 ' + (m.extrusion ? 'extrusion' : 'travel') + ' \u00b7 radius ' + m.radius.toFixed(3) +
      ' \u00b7 angle ' + m.angle.toFixed(3) + '\u00b0';
  }

  // Each layer's time beside the slider, as a bar under it.
  function drawLayerTimes() {
    const strip = $('layer-times'), seconds = summary.layerSeconds || [];
    const width = strip.clientWidth || 200, height = 24, ratio = window.devicePixelRatio || 1;
    strip.width = Math.round(width * ratio);
    strip.height = Math.round(height * ratio);
    const c = strip.getContext('2d');
    c.setTransform(ratio, 0, 0, ratio, 0, 0);
    c.clearRect(0, 0, width, height);
    const most = Math.max(...seconds, 0);
    if (!seconds.length || !(most > 0)) return;
    const w = width / seconds.length;
    seconds.forEach((s, i) => {
      c.fillStyle = i === state.layer ? COLOUR.mark : '#8a8778';
      const h = Math.max(1, (s / most) * height);
      c.fillRect(i * w, height - h, Math.max(1, w - (w > 3 ? 1 : 0)), h);
    });
    let before = 0;
    for (let i = 0; i < state.layer && i < seconds.length; ++i) before += seconds[i];
    $('layer-time').textContent = duration(seconds[state.layer] || 0) + ' this layer, ' + duration(before) + ' before it';
  }

  // Numbers in the address: enough digits to show the same view again.
  const short = (v) => String(+v.toPrecision(7));
  function writeHash() {
    const p = new URLSearchParams();
    p.set('layer', String(state.layer + 1));
    if (state.selected >= 0) p.set('mark', String(state.selected + 1));
    if (state.move > 0) p.set('move', String(state.move));
    if (state.colour !== 'kind') p.set('colour', state.colour);
    if (!state.travel) p.set('travel', '0');
    const fit = fitPrint(), v = state.view;
    if (short(v.x) !== short(fit.x) || short(v.y) !== short(fit.y) || short(v.radius) !== short(fit.radius)) {
      p.set('x', short(v.x));
      p.set('y', short(v.y));
      p.set('radius', short(v.radius));
    }
    history.replaceState(null, '', '#' + p.toString());
  }

  function update() {
    slider.value = String(state.layer + 1);
    number.value = String(state.layer + 1);
    $('colour').value = state.colour;
    $('show-travel').checked = state.travel;
    showLegend();
    if (count) showInfo();
    drawLayerTimes();
    draw();
    writeHash();
  }

  function showLayer(i) {
    const next = Math.max(0, Math.min(count - 1, i));
    if (next !== state.layer) { state.selected = -1; state.move = 0; }
    state.layer = next;
    update();
  }

  function showLegend() {
    $('feature-key').hidden = state.colour !== 'feature';
    if (state.colour === 'feature') showFeatureLegend();
    const factor = state.colour !== 'kind' && state.colour !== 'feature';
    $('scale-box').hidden = !factor;
    if (!factor) return;
    if (state.colour === 'speed') return showSpeedLegend();
    const speed = state.colour === 'factor';
    $('scale').style.background = 'linear-gradient(to right, hsl(220,75%,45%), hsl(110,75%,45%), hsl(0,75%,45%))';
    $('scale-low').textContent = speed ? '100 %' : '100 %';
    $('scale-high').textContent = speed ? '300 %' : '25 %';
    $('scale-range').textContent = speed
      ? 'M220 speed factor; in this file ' + fmt(summary.lowestSpeed, 1) + ' to ' + fmt(summary.highestSpeed, 1) + ' %'
      : 'M221 flow factor; in this file ' + fmt(summary.lowestFlow, 1) + ' to ' + fmt(summary.highestFlow, 1) + ' %';
  }

  function showFeatureLegend() {
    const key = $('feature-key');
    key.replaceChildren();
    const names = summary.features || [];
    if (!names.length) key.append(el('span', 'keys', 'The file and its original name no feature types (;TYPE: comments).'));
    names.forEach((name, i) => {
      const swatch = el('span', 'swatch');
      swatch.style.background = featureColour(i);
      key.append(swatch, el('span', '', name));
    });
    if (names.length) {
      const swatch = el('span', 'swatch');
      swatch.style.background = NO_FEATURE_COLOUR;
      key.append(swatch, el('span', '', 'none named'));
    }
  }

  function showSpeedLegend() {
    const step = 100 / SPEED_COLOURS.length;
    $('scale').style.background = 'linear-gradient(to right, ' +
      SPEED_COLOURS.map((c, i) => c + ' ' + (i * step).toFixed(2) + '% ' + ((i + 1) * step).toFixed(2) + '%').join(', ') + ')';
    $('scale-low').textContent = '\u2264 0.5\u00d7';
    $('scale-high').textContent = '\u2265 2\u00d7';
    const against = summary.original !== null
      ? 'the slicer\u2019s (the original\u2019s feed \u00d7 M220 at the nearest place)'
      : 'this file\u2019s own feed \u00d7 M220 (no original; converted without --exact, its feed is the slicer\u2019s, its M220 the converter\u2019s near the centre)';
    const spread = summary.speedSpread;
    $('scale-range').textContent = 'The head\u2019s speed over ' + against +
      ', in quarter octaves on a log scale, 1\u00d7 (green) within 9 %; travel dashed' +
      (spread ? '; along the extrusion ' + spread.map((v) => v.toFixed(2)).join(' / ') + ' (p5 / median / p95)' : '') + '.';
  }

  // Brings marked place `k` of layer `i` into the middle of the view, close
  // enough that the marks nearest it stand apart.
  function selectMark(i, k) {
    state.layer = i;
    state.selected = k;
    const marks = layer(i).marks, m = marks[k];
    let nearest = Infinity;
    marks.forEach((o, j) => { if (j !== k) nearest = Math.min(nearest, Math.hypot(o[2] - m[2], o[3] - m[3])); });
    state.view = { x: m[2], y: m[3], radius: Math.min(10, Math.max(0.5, nearest * 10)) };
    update();
  }

  // Every marked place in turn, across the layers, round to the first again.
  function stepMarked(direction) {
    const marked = summary.markedLayers;
    if (!marked.length) return;
    const here = count ? layer(state.layer).marks.length : 0;
    if (direction > 0 && state.selected + 1 < here) return selectMark(state.layer, state.selected + 1);
    if (direction < 0 && state.selected > 0) return selectMark(state.layer, state.selected - 1);
    let target;
    if (direction > 0) target = marked.find((i) => i > state.layer);
    else target = [...marked].reverse().find((i) => i < state.layer);
    if (target === undefined) target = direction > 0 ? marked[0] : marked[marked.length - 1];
    selectMark(target, direction > 0 ? 0 : layer(target).marks.length - 1);
  }

  function readHash() {
    const p = new URLSearchParams(location.hash.slice(1));
    if (p.has('colour') && ['kind', 'speed', 'factor', 'flow', 'feature'].includes(p.get('colour'))) state.colour = p.get('colour');
    if (p.has('travel')) state.travel = p.get('travel') !== '0';
    const fit = fitPrint();
    const numberOf = (name, fallback) => (p.has(name) && Number.isFinite(Number(p.get(name))) ? Number(p.get(name)) : fallback);
    const radius = numberOf('radius', fit.radius);
    state.view = { x: numberOf('x', fit.x), y: numberOf('y', fit.y), radius: radius > 0 ? radius : fit.radius };
    const wanted = parseInt(p.get('layer'), 10);
    if (wanted >= 1) {
      // Through the slider, as a user would move it.
      slider.value = String(wanted);
      slider.dispatchEvent(new Event('input'));
    }
    const move = parseInt(p.get('move'), 10);
    state.move = count && move >= 1 ? Math.min(move, movesOf(state.layer).length) : 0;
    const mark = parseInt(p.get('mark'), 10);
    state.selected = count && mark >= 1 && mark <= layer(state.layer).marks.length ? mark - 1 : -1;
    update();
  }

  slider.max = String(Math.max(1, count));
  number.max = String(Math.max(1, count));
  $('layer-count').textContent = count ? 'of ' + fmt(count, 0) : 'no layers';
  slider.disabled = number.disabled = !count;
  slider.addEventListener('input', () => showLayer(Number(slider.value) - 1));
  number.addEventListener('change', () => showLayer(Number(number.value) - 1));
  $('move-slider').addEventListener('input', (e) => { state.move = Number(e.target.value); update(); });
  $('colour').addEventListener('change', (e) => { state.colour = e.target.value; update(); });
  $('show-travel').addEventListener('change', (e) => { state.travel = e.target.checked; update(); });
  $('previous-mark').addEventListener('click', () => stepMarked(-1));
  $('next-mark').addEventListener('click', () => stepMarked(1));
  $('fit-view').addEventListener('click', () => { state.view = fitPrint(); update(); });
  $('bed-view').addEventListener('click', () => { state.view = wholeBed(); update(); });

  document.addEventListener('keydown', (e) => {
    if (e.target === number || e.target === slider || e.altKey || e.ctrlKey || e.metaKey) return;
    const steps = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1, PageUp: 10, PageDown: -10 };
    if (e.key in steps) showLayer(state.layer + steps[e.key]);
    else if (e.key === 'Home') showLayer(0);
    else if (e.key === 'End') showLayer(count - 1);
    else if (e.key === 'n') stepMarked(1);
    else if (e.key === 'p') stepMarked(-1);
    else if (e.key === 't') { state.travel = !state.travel; update(); }
    else if (e.key === 'c') { state.colour = { kind: 'speed', speed: 'factor', factor: 'flow', flow: 'feature', feature: 'kind' }[state.colour]; update(); }
    else if (e.key === '.' || e.key === ',') {
      state.move = Math.max(0, Math.min(movesOf(state.layer).length, state.move + (e.key === '.' ? 1 : -1)));
      update();
    }
    else if (e.key === 'f') { state.view = fitPrint(); update(); }
    else if (e.key === '0') { state.view = wholeBed(); update(); }
    else return;
    e.preventDefault();
  });

  // Zoom about the pointer with the wheel; drag to pan.
  canvas.addEventListener('wheel', (e) => {
    e.preventDefault();
    const rect = canvas.getBoundingClientRect();
    const px = e.clientX - rect.left, py = e.clientY - rect.top;
    const x = state.view.x + (px - state.size / 2) / scale(), y = state.view.y - (py - state.size / 2) / scale();
    const factor = Math.exp(Math.sign(e.deltaY) * 0.15);
    state.view.radius = Math.min(1e7, Math.max(0.05, state.view.radius * factor));
    state.view.x = x - (px - state.size / 2) / scale();
    state.view.y = y + (py - state.size / 2) / scale();
    update();
  }, { passive: false });
  let drag = null;
  canvas.addEventListener('pointerdown', (e) => { drag = { x: e.clientX, y: e.clientY }; canvas.setPointerCapture(e.pointerId); });
  canvas.addEventListener('pointermove', (e) => {
    showPointer(e);
    if (!drag) return;
    state.view.x -= (e.clientX - drag.x) / scale();
    state.view.y += (e.clientY - drag.y) / scale();
    drag = { x: e.clientX, y: e.clientY };
    draw();
  });
  canvas.addEventListener('pointerup', () => { drag = null; writeHash(); });
  canvas.addEventListener('pointerleave', () => { $('pointer').hidden = true; });
  window.addEventListener('resize', () => { layout(); draw(); });
  window.addEventListener('hashchange', readHash);

  fillSummary();
  $('tolerance').textContent = String(summary.tolerance);
  layout();
  readHash();
})();
