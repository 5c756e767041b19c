// The page side of the browser host: it sizes the canvas to a portrait frame, runs the frame
// loop on requestAnimationFrame, paints the game's canvas commands (canvas_commands.h) with
// the 2-D canvas, plays the synthesised sounds with Web Audio, and turns mouse, touch, Escape
// and the browser's back gesture into the game's pointer and back key. The compiled game
// (jollop.js) calls into Module.jollopPage; the page calls the game's exported functions.
//
// Around the game the page also: lets one tab at a time play (the others wait, told so, and
// can take over), shows the download's progress, suspends sound while the tab is hidden,
// shows an end screen on quit, and registers the service worker that keeps the game for
// offline play. Its notices read the game's own texts, in the player's language. Storage that
// refuses the game's saves is told by the game itself, as on the desktop.
"use strict";

(function () {
  var canvas = document.getElementById("game");
  var ctx = canvas.getContext("2d", { alpha: false });
  var Module = window.Module || {};
  var toastBox = document.getElementById("toast");
  var params = new URLSearchParams(window.location.search);

  // ---- Portrait frame: 9:16 inside wider windows, the whole window when it is narrower. ----
  var kAspect = 9 / 16;
  // Backing store cap: more costs time and shows nothing more. A device with few cores paints
  // fewer pixels (the picture is scaled up by the browser, slightly softer).
  var kMaxPixels = (navigator.hardwareConcurrency || 8) <= 4 ? 540 * 960 : 720 * 1280;

  // A device too slow for its own pixels (frames arriving late, again and again) gets fewer:
  // the share of device pixels drops step by step, never below one per CSS pixel.
  var pixelShare = 1;

  // The game's size (the pixels it lays out and points in) and the canvas's CSS width. The
  // backing store is the game's size, or smaller while the picture moves (see `motion`):
  // painting is scaled on the way and taps are mapped through the game's size.
  var gameW = 1, gameH = 1, cssWidth = 1;

  // Called every frame: nothing is written (no style to recompute) while the window, its
  // pixel ratio and the pixel share stay as they were.
  var fitted = "";
  function fitCanvas() {
    var vw = window.innerWidth, vh = window.innerHeight;
    var fit = vw + "x" + vh + "@" + (window.devicePixelRatio || 1) + "/" + pixelShare;
    if (fit === fitted) return false;
    fitted = fit;
    var cssW = vw, cssH = vh;
    if (vw / vh > kAspect) cssW = Math.round(vh * kAspect);
    // Beyond two device pixels per CSS pixel the eye sees little more and painting costs
    // more than twice as much.
    var ratio = Math.min(window.devicePixelRatio || 1, 2);
    if (cssW * cssH * ratio * ratio > kMaxPixels) ratio = Math.sqrt(kMaxPixels / (cssW * cssH));
    ratio = Math.max(Math.min(ratio, 1), ratio * pixelShare);
    canvas.style.width = cssW + "px";
    canvas.style.height = cssH + "px";
    var w = Math.max(1, Math.round(cssW * ratio)), h = Math.max(1, Math.round(cssH * ratio));
    cssWidth = cssW;
    stats.gameSize = [w, h];
    if (gameW !== w || gameH !== h) {
      gameW = w;
      gameH = h;
      canvas.width = w;
      canvas.height = h;
      shown = null;
      dropLayers();
      return true;
    }
    return false;
  }

  // Backing pixels per game pixel: 1, or `scale` of it; true when the size changed (the
  // canvas is cleared then and must be painted whole).
  function setBacking(scale) {
    var w = Math.max(1, Math.round(gameW * scale)), h = Math.max(1, Math.round(gameH * scale));
    if (canvas.width === w && canvas.height === h) return false;
    canvas.width = w;
    canvas.height = h;
    return true;
  }

  // Game pixels to backing pixels of the canvas `ctx` paints.
  function baseTransform() {
    ctx.setTransform(ctx.canvas.width / gameW, 0, 0, ctx.canvas.height / gameH, 0, 0);
  }

  // ---- Pictures: one canvas per texture id, tinted copies made on demand and kept. ----
  var textures = new Map();  // id -> picture (an ImageBitmap, or a canvas where there is none)
  var opaque = new Set();    // ids of pictures without a transparent pixel
  var tints = new Map();     // "id|r|g|b" -> canvas, oldest first
  var kMaxTints = 600;

  function makeCanvas(w, h) {
    if (typeof OffscreenCanvas !== "undefined") return new OffscreenCanvas(w, h);
    var c = document.createElement("canvas");
    c.width = w;
    c.height = h;
    return c;
  }

  // A finished picture as an ImageBitmap: the browser draws one without taking a snapshot of
  // a canvas first, and a canvas with a context of its own costs work at every frame (the
  // many tinted copies of an effect's particles added up to a tenth of a slow phone's frame).
  function still(c) {
    if (c.transferToImageBitmap) {
      try {
        return c.transferToImageBitmap();
      } catch (e) {}
    }
    return c;
  }

  // Where pictures are made when they can become ImageBitmaps: one canvas, used again for
  // each (a canvas per picture would wait for the garbage collector, costing work at every
  // frame until then).
  var bench = null, benchCtx = null;
  function workCanvas(w, h) {
    if (typeof OffscreenCanvas === "undefined" || !OffscreenCanvas.prototype.transferToImageBitmap) {
      var c = makeCanvas(w, h);
      return { canvas: c, ctx: c.getContext("2d") };
    }
    if (!bench) {
      bench = new OffscreenCanvas(w, h);
      benchCtx = bench.getContext("2d");
    } else if (bench.width !== w || bench.height !== h) {
      bench.width = w;
      bench.height = h;
    }
    return { canvas: bench, ctx: benchCtx };
  }

  function forget(picture) {
    if (picture && picture.close) picture.close();
  }

  // Each frame keeps at most a few new tinted copies. Beyond them (an effect cycling through
  // colours) the colour is taken in 8 steps instead of 32, whose few copies are soon all kept;
  // past that budget too a picture is tinted in a scratch canvas for the one draw, instead of
  // making and throwing away a canvas per colour.
  var kTintsKeptPerFrame = 8, tintsLeft = kTintsKeptPerFrame, roughLeft = kTintsKeptPerFrame;
  var scratch = null, scratchCtx = null;

  // A small picture asked in several full hues (an effect cycling through the colour wheel)
  // is tinted once in every hue of the wheel, side by side in one strip, so that a rainbow
  // makes no copy per colour and frame. The colours asked: every colour of the 32-step scale
  // with one channel full and one empty (186 around the wheel). The strip holds 48 of them,
  // evenly around (7.5 degrees apart; a tile is the copy tinted() would make of its colour),
  // and a colour asked is drawn in the nearest: a strip of all 186 took a slow phone as long
  // as painting its whole screen, for a difference no eye follows in a moving rainbow.
  var kWheel = new Map(), wheelColours = [], kStripHues = 48;
  for (var side = 0, n = 0; side < 6; side++)
    for (var v = 0; v < 31; v++, n++) {
      var up = side % 2 === 0, rise = up ? v : 31 - v;
      var rgb = [[31, rise, 0], [rise, 31, 0], [0, 31, rise], [0, rise, 31], [rise, 0, 31], [31, 0, rise]][side];
      kWheel.set(rgb[0] * 1024 + rgb[1] * 32 + rgb[2], Math.round(n * kStripHues / 186) % kStripHues);
      if (n * kStripHues % 186 < kStripHues) wheelColours.push(rgb);  // the first colour of each tile's share
    }
  var strips = new Map(), hueMisses = new Map();  // id -> {picture, stride}; id -> full hues missed
  var kStripMaxSide = 64, kStripsPerFrame = 1, stripsLeft = kStripsPerFrame;
  var tintAt = 0;  // where in the picture tinted() returned the copy starts (a strip's tile)

  function hueStrip(id, source) {
    var w = source.width, h = source.height, stride = w + 2, n = wheelColours.length;
    // The picture with a clear pixel at each side, repeated along the strip: tiles never
    // blend into each other when drawn smooth.
    var one = makeCanvas(stride, h), oneCtx = one.getContext("2d");
    oneCtx.drawImage(source, 1, 0);
    var work = workCanvas(stride * n, h), t = work.ctx;
    var repeat = t.createPattern(one, "repeat-x");
    t.globalCompositeOperation = "copy";
    t.fillStyle = repeat;
    t.fillRect(0, 0, stride * n, h);
    t.globalCompositeOperation = "multiply";
    for (var k = 0; k < n; k++) {
      var q = wheelColours[k];
      t.fillStyle = "rgb(" + Math.round(q[0] * 255 / 31) + "," + Math.round(q[1] * 255 / 31) + "," + Math.round(q[2] * 255 / 31) + ")";
      t.fillRect(k * stride, 0, stride, h);
    }
    t.globalCompositeOperation = "destination-in";
    t.fillStyle = repeat;
    t.fillRect(0, 0, stride * n, h);
    t.globalCompositeOperation = "source-over";
    stats.hueStrips = (stats.hueStrips || 0) + 1;
    var strip = { picture: still(work.canvas), stride: stride };
    strips.set(id, strip);
    return strip;
  }

  function tinted(id, source, r, g, b) {
    tintAt = 0;
    // Colours are quantised to 32 steps so a fading tint does not make a copy per frame.
    var qr = Math.round(r * 31), qg = Math.round(g * 31), qb = Math.round(b * 31);
    if (qr === 31 && qg === 31 && qb === 31) return source;
    var key = id + "|" + qr + "|" + qg + "|" + qb;
    var hit = tints.get(key);
    if (hit) return hit;
    var hue = kWheel.get(qr * 1024 + qg * 32 + qb);
    if (hue !== undefined && source.width <= kStripMaxSide && source.height <= kStripMaxSide) {
      var strip = strips.get(id);
      var missed = (hueMisses.get(id) || 0) + 1;
      hueMisses.set(id, missed);
      if (!strip && missed >= 3 && stripsLeft > 0) {
        stripsLeft--;
        strip = hueStrip(id, source);
      }
      if (strip) {
        tintAt = 1 + hue * strip.stride;
        return strip.picture;
      }
    }
    if (tintsLeft <= 0) {
      // The nearest of the 8-step colours, on the same 32-step scale.
      var rough = function (q) { return Math.round(Math.round(q * 7 / 31) * 31 / 7); };
      qr = rough(qr);
      qg = rough(qg);
      qb = rough(qb);
      if (qr === 31 && qg === 31 && qb === 31) return source;
      key = id + "|" + qr + "|" + qg + "|" + qb;
      hit = tints.get(key);
      if (hit) return hit;
      if (roughLeft > 0) {
        roughLeft--;
        tintsLeft = 1;  // this one is kept
      }
    }
    var w = source.width, h = source.height, c, t;
    if (tintsLeft > 0) {
      tintsLeft--;
      stats.tintsMade = (stats.tintsMade || 0) + 1;
      var work = workCanvas(w, h);
      c = work.canvas;
      t = work.ctx;
    } else {
      if (!scratch || scratch.width < w || scratch.height < h) {
        scratch = makeCanvas(Math.max(w, scratch ? scratch.width : 0), Math.max(h, scratch ? scratch.height : 0));
        scratchCtx = scratch.getContext("2d");
      }
      c = scratch;
      t = scratchCtx;
      t.globalCompositeOperation = "copy";
    }
    t.drawImage(source, 0, 0);
    t.globalCompositeOperation = "multiply";
    t.fillStyle = "rgb(" + Math.round(qr * 255 / 31) + "," + Math.round(qg * 255 / 31) + "," + Math.round(qb * 255 / 31) + ")";
    t.fillRect(0, 0, w, h);
    t.globalCompositeOperation = "destination-in";
    t.drawImage(source, 0, 0);
    t.globalCompositeOperation = "source-over";
    if (c === scratch) return c;
    var kept = still(c);
    tints.set(key, kept);
    if (tints.size > kMaxTints) {
      var oldest = tints.keys().next().value;
      forget(tints.get(oldest));
      tints.delete(oldest);
    }
    return kept;
  }

  function rgba(r, g, b, a) {
    return "rgba(" + Math.round(r * 255) + "," + Math.round(g * 255) + "," + Math.round(b * 255) + "," + a + ")";
  }

  // ---- Text: the browser's own fonts, wrapped at the box's width. ----
  var kFonts = '"DejaVu Sans", "Noto Sans CJK SC", "Noto Sans", sans-serif';
  var decoder = new TextDecoder("utf-8");
  var wraps = new Map();

  function wrapLines(text, font, width) {
    var key = font + "|" + Math.round(width) + "|" + text;
    var hit = wraps.get(key);
    if (hit) return hit;
    ctx.font = font;
    var lines = [];
    text.split("\n").forEach(function (paragraph) {
      if (width <= 0 || ctx.measureText(paragraph).width <= width) {
        lines.push(paragraph);
        return;
      }
      // Break at spaces; a word wider than the box (or text without spaces, as Chinese)
      // breaks between characters.
      var words = paragraph.split(/(?<= )/);
      var line = "";
      words.forEach(function (word) {
        if (ctx.measureText(line + word).width <= width || line === "") {
          line += word;
        } else {
          lines.push(line.trimEnd());
          line = word;
        }
        while (ctx.measureText(line).width > width && Array.from(line).length > 1) {
          var chars = Array.from(line), cut = chars.length - 1;
          while (cut > 1 && ctx.measureText(chars.slice(0, cut).join("")).width > width) cut--;
          lines.push(chars.slice(0, cut).join(""));
          line = chars.slice(cut).join("");
        }
      });
      lines.push(line.trimEnd());
    });
    if (wraps.size > 2000) wraps.clear();
    wraps.set(key, lines);
    return lines;
  }

  // Width of one line at a font size, for the engine's best-fit texts.
  function measureText(text, px) {
    ctx.font = "bold " + px + "px " + kFonts;
    return ctx.measureText(text).width;
  }

  function drawText(c, i, bytes) {
    var text = decoder.decode(bytes.subarray(c[i], c[i] + c[i + 1]));
    var px = Math.max(4, Math.round(c[i + 2])), align = c[i + 3];
    var x = c[i + 4], y = c[i + 5], w = c[i + 6], h = c[i + 7], angle = c[i + 8];
    var font = "bold " + px + "px " + kFonts;
    var lines = wrapLines(text, font, w);
    var lineHeight = px * 1.17, blockH = lines.length * lineHeight;
    var column = align % 3, row = Math.floor(align / 3);
    ctx.save();
    if (angle !== 0) {
      ctx.translate(x + w / 2, y + h / 2);
      ctx.rotate(angle);
      ctx.translate(-(x + w / 2), -(y + h / 2));
    }
    ctx.font = font;
    ctx.fillStyle = rgba(c[i + 9], c[i + 10], c[i + 11], c[i + 12]);
    ctx.textAlign = column === 0 ? "left" : column === 1 ? "center" : "right";
    ctx.textBaseline = "middle";
    var tx = column === 0 ? x : column === 1 ? x + w / 2 : x + w;
    var top = row === 0 ? y : row === 1 ? y + (h - blockH) / 2 : y + h - blockH;
    for (var k = 0; k < lines.length; k++) ctx.fillText(lines[k], tx, top + lineHeight * (k + 0.5));
    ctx.restore();
  }

  function drawImage(c, i) {
    var id = c[i], source = textures.get(id);
    if (!source) return;
    var cx = c[i + 1], cy = c[i + 2], w = c[i + 3], h = c[i + 4], angle = c[i + 5];
    var a = c[i + 9], flip = c[i + 10] > 0, fill = c[i + 11], glow = c[i + 12];
    var picture = tinted(id, source, c[i + 6], c[i + 7], c[i + 8]), sx = tintAt;
    var sw = source.width, sh = source.height, dw = w;
    if (fill >= 0) {
      sw = Math.max(1, Math.round(sw * fill));
      dw = w * fill;
    }
    var plain = angle === 0 && !flip;
    if (!plain) {
      ctx.save();
      ctx.translate(cx, cy);
      ctx.rotate(angle);
      if (flip) ctx.scale(-1, 1);
    }
    var dx = plain ? cx - w / 2 : -w / 2, dy = plain ? cy - h / 2 : -h / 2;
    ctx.globalAlpha = a;
    ctx.drawImage(picture, sx, 0, sw, sh, dx, dy, dw, h);
    if (glow > 0) {
      // Brighter than its tint allows (a hint's glow): the picture once more, added on top.
      ctx.globalCompositeOperation = "lighter";
      ctx.globalAlpha = Math.min(1, glow);
      ctx.drawImage(picture, sx, 0, sw, sh, dx, dy, dw, h);
      ctx.globalCompositeOperation = "source-over";
    }
    ctx.globalAlpha = 1;
    if (!plain) ctx.restore();
  }

  function drawRect(c, i) {
    var x = c[i], y = c[i + 1], w = c[i + 2], h = c[i + 3], angle = c[i + 4];
    ctx.fillStyle = rgba(c[i + 5], c[i + 6], c[i + 7], c[i + 8]);
    if (angle === 0) {
      ctx.fillRect(x, y, w, h);
      return;
    }
    ctx.save();
    ctx.translate(x + w / 2, y + h / 2);
    ctx.rotate(angle);
    ctx.fillRect(-w / 2, -h / 2, w, h);
    ctx.restore();
  }

  function drawRing(c, i) {
    var cx = c[i], cy = c[i + 1], radius = c[i + 2], thickness = c[i + 3];
    var inner = Math.max(0, radius - thickness / 2), outer = radius + thickness / 2;
    // Soft inner edge, solid outer edge.
    var g = ctx.createRadialGradient(cx, cy, inner, cx, cy, outer);
    g.addColorStop(0, rgba(c[i + 4], c[i + 5], c[i + 6], 0));
    g.addColorStop(1, rgba(c[i + 4], c[i + 5], c[i + 6], c[i + 7]));
    ctx.fillStyle = g;
    ctx.beginPath();
    ctx.arc(cx, cy, outer, 0, Math.PI * 2);
    ctx.arc(cx, cy, inner, 0, Math.PI * 2, true);
    ctx.fill();
  }

  function drawBeam(c, i) {
    var cx = c[i], cy = c[i + 1], horizontal = c[i + 2] > 0, half = c[i + 3], t = c[i + 4];
    var clear = rgba(c[i + 5], c[i + 6], c[i + 7], 0), core = rgba(c[i + 5], c[i + 6], c[i + 7], c[i + 8]);
    // Three bands: transparent edge, bright core, transparent edge.
    var g = horizontal ? ctx.createLinearGradient(0, cy - t / 2, 0, cy + t / 2)
                       : ctx.createLinearGradient(cx - t / 2, 0, cx + t / 2, 0);
    g.addColorStop(0, clear);
    g.addColorStop(0.5, core);
    g.addColorStop(1, clear);
    ctx.fillStyle = g;
    if (horizontal) ctx.fillRect(cx - half, cy - t / 2, half * 2, t);
    else ctx.fillRect(cx - t / 2, cy - half, t, half * 2);
  }

  var kOperands = [0, 3, 4, 0, 13, 9, 13, 8, 9];

  // ---- Painting only what changed. ----
  // The game sends a frame only when it differs from the last one. The page compares the new
  // frame's commands with those the canvas shows: a command is kept when the same command
  // (the same operands, text and clip) comes in the same order in both; the rest, gone or new,
  // mark the tiles they can touch. Only the marked tiles are painted again (clipped), unless
  // they cover most of the canvas. Pieces falling, a booster's beam and its particles touch
  // the board and a strip of the screen; the picture around them is left as it is.
  //
  // A frame read for comparing: where each command starts, a hash of what it paints, the
  // clip it is painted in and the box (game pixels) it can touch.
  function Frame(c, bytes) {
    this.c = Float32Array.from(c);
    this.bytes = Uint8Array.from(bytes);
    var bits = new Uint32Array(this.c.buffer), n = 0;
    for (var i = 0; i < c.length; i += 1 + (kOperands[c[i]] || 0)) n++;
    this.n = n;
    this.at = new Int32Array(n);
    this.hash = new Int32Array(n);
    this.clip = new Int32Array(n);  // start of the open clip command, or -1
    this.box = new Float32Array(4 * n);
    var clipAt = -1, clipHash = 0;
    for (var k = 0, j = 0; k < n; k++) {
      var op = c[j], m = kOperands[op], h = op | 0;
      if (m === undefined) {
        console.error("[error] Unknown canvas command " + op);
        this.n = k;  // painted up to here
        break;
      }
      this.at[k] = j;
      this.clip[k] = clipAt;
      for (var q = 1; q <= m; q++) {
        if (op === 6 && q <= 2) continue;  // a text's place in the buffer: its bytes count instead
        h = Math.imul(h ^ bits[j + q], 0x9E3779B1);
      }
      if (op === 6) for (var t = c[j + 1], end = t + c[j + 2]; t < end; t++) h = Math.imul(h ^ this.bytes[t], 0x85EBCA77);
      h ^= clipHash;
      this.hash[k] = h ^ (h >>> 15);
      if (op === 2) { clipAt = j; clipHash = h; }
      if (op === 3) { clipAt = -1; clipHash = 0; }
      var r = reach(this.c, j, this.bytes);
      if (this.clip[k] >= 0 && op !== 2) {
        // Nothing is painted outside the open clip (a picture of the whole screen drawn
        // again into a strip of it touches that strip only).
        var cx = c[this.clip[k] + 1], cy = c[this.clip[k] + 2], cw = c[this.clip[k] + 3], ch = c[this.clip[k] + 4];
        r = r ? [Math.max(r[0], cx), Math.max(r[1], cy), Math.min(r[2], cx + cw), Math.min(r[3], cy + ch)]
              : [cx, cy, cx + cw, cy + ch];
      }
      if (r) this.box.set(r, 4 * k);
      else this.box.fill(NaN, 4 * k, 4 * k + 4);
      j += 1 + m;
    }
  }

  // True when command `i` of frame `a` paints what command `j` of frame `b` does.
  function sameCommand(a, i, b, j) {
    if (a.hash[i] !== b.hash[j]) return false;
    var x = a.at[i], y = b.at[j], ca = a.c, cb = b.c, op = ca[x];
    if (op !== cb[y]) return false;
    var m = kOperands[op];
    for (var q = 1; q <= m; q++) {
      if (op === 6 && q <= 2) continue;
      if (ca[x + q] !== cb[y + q]) return false;
    }
    if (op === 6) {
      var len = ca[x + 2];
      if (len !== cb[y + 2]) return false;
      for (var t = 0; t < len; t++) if (a.bytes[ca[x + 1] + t] !== b.bytes[cb[y + 1] + t]) return false;
    }
    var pa = a.clip[i], pb = b.clip[j];
    if ((pa < 0) !== (pb < 0)) return false;
    if (pa >= 0) for (q = 1; q <= 4; q++) if (ca[pa + q] !== cb[pb + q]) return false;
    return true;
  }

  // The canvas box a command can touch, [x0, y0, x1, y1]; null when it can touch anything.
  function reach(c, i, bytes) {
    var op = c[i], a = i + 1, r;
    switch (op) {
      case 2:  // clip, unclip: paint nothing themselves
      case 3:
        return [0, 0, 0, 0];
      case 4:  // picture: centre, size, any turn
        r = Math.hypot(c[a + 3], c[a + 4]) / 2;
        return [c[a + 1] - r, c[a + 2] - r, c[a + 1] + r, c[a + 2] + r];
      case 5:  // rectangle: corner, size, turned about its centre
        r = Math.hypot(c[a + 2], c[a + 3]) / 2;
        return [c[a] + c[a + 2] / 2 - r, c[a + 1] + c[a + 3] / 2 - r, c[a] + c[a + 2] / 2 + r, c[a + 1] + c[a + 3] / 2 + r];
      case 6: {  // text: its box, or the block of its wrapped lines where that is taller, turned
        var px = Math.max(4, Math.round(c[a + 2]));
        var lines = wrapLines(decoder.decode(bytes.subarray(c[a], c[a] + c[a + 1])), "bold " + px + "px " + kFonts, c[a + 6]);
        var w = c[a + 6] + 2 * px, h = Math.max(c[a + 7], lines.length * px * 1.17) * 2 + 2 * px;
        r = Math.hypot(w, h) / 2;
        return [c[a + 4] + c[a + 6] / 2 - r, c[a + 5] + c[a + 7] / 2 - r, c[a + 4] + c[a + 6] / 2 + r, c[a + 5] + c[a + 7] / 2 + r];
      }
      case 7:  // ring
        r = c[a + 2] + c[a + 3];
        return [c[a] - r, c[a + 1] - r, c[a] + r, c[a + 1] + r];
      case 8:  // beam: a band along one axis
        var half = c[a + 3], t = c[a + 4] / 2;
        return c[a + 2] > 0 ? [c[a] - half, c[a + 1] - t, c[a] + half, c[a + 1] + t]
                            : [c[a] - t, c[a + 1] - half, c[a] + t, c[a + 1] + half];
      default:
        return null;
    }
  }

  // Tiles of the backing store, marked where a frame must be painted again.
  var kTile = 32;
  // The tiles of a backing store of w x h pixels (the canvas's when not given).
  function Damage(w, h) {
    this.w = w || canvas.width;
    this.h = h || canvas.height;
    this.cols = Math.ceil(this.w / kTile);
    this.rows = Math.ceil(this.h / kTile);
    this.marks = new Uint8Array(this.cols * this.rows);
    this.sx = this.w / gameW;
    this.sy = this.h / gameH;
    this.whole = false;
    this.any = false;
    this.covers = [];
  }
  // The tiles box `k` of frame `f` covers (with a margin for edges drawn smooth), as
  // [c0, r0, c1, r1] inclusive; null when it covers none.
  Damage.prototype.tiles = function (f, k) {
    var b = 4 * k, x0 = f.box[b], y0 = f.box[b + 1], x1 = f.box[b + 2], y1 = f.box[b + 3];
    if (x1 <= x0 || y1 <= y0) return null;
    var c0 = Math.max(0, Math.floor(((x0 - 3) * this.sx) / kTile)), r0 = Math.max(0, Math.floor(((y0 - 3) * this.sy) / kTile));
    var c1 = Math.min(this.cols - 1, Math.floor(((x1 + 3) * this.sx) / kTile));
    var r1 = Math.min(this.rows - 1, Math.floor(((y1 + 3) * this.sy) / kTile));
    return c0 > c1 || r0 > r1 ? null : [c0, r0, c1, r1];
  };
  // Notes the box command `k` of `f` paints solid (no pixel of what lies beneath shows).
  Damage.prototype.cover = function (f, k) {
    var c = f.c, a = f.at[k] + 1, op = c[a - 1], box = null;
    if (op === 1) box = [-Infinity, -Infinity, Infinity, Infinity];
    else if (op === 4 && opaque.has(c[a]) && c[a + 5] === 0 && c[a + 9] === 1 && c[a + 11] < 0)
      box = [c[a + 1] - c[a + 3] / 2, c[a + 2] - c[a + 4] / 2, c[a + 1] + c[a + 3] / 2, c[a + 2] + c[a + 4] / 2];
    else if (op === 5 && c[a + 4] === 0 && c[a + 8] === 1) box = [c[a], c[a + 1], c[a] + c[a + 2], c[a + 1] + c[a + 3]];
    if (!box) return;
    var clip = f.clip[k];
    if (clip >= 0) box = [Math.max(box[0], c[clip + 1]), Math.max(box[1], c[clip + 2]),
                          Math.min(box[2], c[clip + 1] + c[clip + 3]), Math.min(box[3], c[clip + 2] + c[clip + 4])];
    // Edges through a pixel blend with what is beneath.
    box = [box[0] + 1, box[1] + 1, box[2] - 1, box[3] - 1];
    if (box[2] > box[0] && box[3] > box[1]) this.covers.push(box);
  };
  Damage.prototype.add = function (f, k) {
    if (this.whole) return;
    var b = 4 * k;
    for (var n = 0; n < this.covers.length; n++) {
      var o = this.covers[n];
      if (f.box[b] - 3 >= o[0] && f.box[b + 1] - 3 >= o[1] && f.box[b + 2] + 3 <= o[2] && f.box[b + 3] + 3 <= o[3]) return;
    }
    if (isNaN(f.box[b])) {
      this.whole = true;
      return;
    }
    var t = this.tiles(f, k);
    if (!t) return;
    var c = f.c, a = f.at[k] + 1;
    if (c[a - 1] === 7) {
      // A ring paints its band only: the tiles wholly inside its inner circle keep their pixels.
      this.ring(t, c[a], c[a + 1], Math.max(0, c[a + 2] - c[a + 3] / 2), c[a + 2] + c[a + 3] / 2);
      return;
    }
    for (var r = t[1]; r <= t[3]; r++) this.marks.fill(1, r * this.cols + t[0], r * this.cols + t[2] + 1);
    this.any = true;
  };
  // Marks the tiles of `t` ([c0, r0, c1, r1]) that the band between radii `inner` and `outer`
  // about (cx, cy) (game pixels) can touch, with the margin of smooth edges.
  Damage.prototype.ring = function (t, cx, cy, inner, outer) {
    var tw = kTile / this.sx, th = kTile / this.sy, margin = 3 + Math.hypot(1 / this.sx, 1 / this.sy);
    var near2 = Math.max(0, inner - margin), far = outer + margin;
    near2 *= near2;
    for (var r = t[1]; r <= t[3]; r++) {
      var y0 = r * th - cy, y1 = y0 + th, dy = y0 > 0 ? y0 : y1 < 0 ? -y1 : 0, fy = Math.max(-y0, y1);
      for (var q = t[0]; q <= t[2]; q++) {
        var x0 = q * tw - cx, x1 = x0 + tw, dx = x0 > 0 ? x0 : x1 < 0 ? -x1 : 0, fx = Math.max(-x0, x1);
        // Nearest and farthest points of the tile from the centre.
        if (Math.hypot(dx, dy) > far || fx * fx + fy * fy < near2) continue;
        this.marks[r * this.cols + q] = 1;
        this.any = true;
      }
    }
  };
  // True when command `k` of `f` can touch a marked tile.
  Damage.prototype.touches = function (f, k) {
    if (this.whole || isNaN(f.box[4 * k])) return true;
    var t = this.tiles(f, k);
    if (!t) return false;
    for (var r = t[1]; r <= t[3]; r++)
      for (var q = r * this.cols + t[0], end = r * this.cols + t[2]; q <= end; q++) if (this.marks[q]) return true;
    return false;
  };
  // The marked tiles as rectangles in backing pixels: runs along each row, a run stacked on
  // the same run of the row above joined to it.
  Damage.prototype.rects = function () {
    var out = [], open = [];
    for (var r = 0; r < this.rows; r++) {
      var next = [];
      for (var q = 0; q < this.cols;) {
        if (!this.marks[r * this.cols + q]) { q++; continue; }
        var s = q;
        while (q < this.cols && this.marks[r * this.cols + q]) q++;
        var above = open.find(function (o) { return o[0] === s && o[2] === q; });
        if (above) { above[3] = r + 1; next.push(above); }
        else { var rect = [s, r, q, r + 1]; out.push(rect); next.push(rect); }
      }
      open = next;
    }
    var w = this.w, h = this.h;
    return out.map(function (o) {
      var x = o[0] * kTile, y = o[1] * kTile;
      return [x, y, Math.min(w, o[2] * kTile) - x, Math.min(h, o[3] * kTile) - y];
    });
  };
  // The tiles marked here and not in `other`, or here and in `other`.
  Damage.prototype.minus = function (other) { return this.combine(other, false); };
  Damage.prototype.and = function (other) { return this.combine(other, true); };
  Damage.prototype.combine = function (other, both) {
    var out = new Damage(this.w, this.h);
    for (var q = 0; q < out.marks.length; q++) {
      out.marks[q] = this.marks[q] && (other.marks[q] ? both : !both) ? 1 : 0;
      if (out.marks[q]) out.any = true;
    }
    return out;
  };
  Damage.prototype.area = function () {
    if (this.whole) return this.w * this.h;
    return this.rects().reduce(function (sum, r) { return sum + r[2] * r[3]; }, 0);
  };

  // Marks what differs between commands [0, aEnd) of frame `a` and [0, bEnd) of `b`: the
  // same start and the same end are passed over, and in between each command of `b` is kept
  // when an equal command of `a` comes after the last one kept.
  function compare(a, aEnd, b, bEnd, damage) {
    var p = 0;
    while (p < aEnd && p < bEnd && sameCommand(a, p, b, p)) p++;
    var ea = aEnd, eb = bEnd;
    while (ea > p && eb > p && sameCommand(a, ea - 1, b, eb - 1)) { ea--; eb--; }
    if (p === ea && p === eb) return;
    // What the common end paints over with solid pixels hides every change beneath it.
    for (var k = ea; k < aEnd; k++) damage.cover(a, k);
    var waiting = new Map(), kept = new Uint8Array(ea - p), last = p - 1;
    for (var i = p; i < ea; i++) {
      var list = waiting.get(a.hash[i]);
      if (list) list.push(i);
      else waiting.set(a.hash[i], [i]);
    }
    for (var j = p; j < eb && !damage.whole; j++) {
      var found = -1, cands = waiting.get(b.hash[j]);
      if (cands) {
        while (cands.length && cands[0] <= last) cands.shift();
        for (var n = 0; n < cands.length; n++) {
          if (sameCommand(a, cands[n], b, j)) {
            found = cands[n];
            cands.splice(n, 1);
            break;
          }
        }
      }
      if (found >= 0) {
        kept[found - p] = 1;
        last = found;
      } else {
        damage.add(b, j);
      }
    }
    for (i = p; i < ea && !damage.whole; i++) if (!kept[i - p]) damage.add(a, i);
  }

  // The end (a command's index) of the longest run of whole commands, no clip open, that
  // frames `a` and `b` begin with; 0 when none.
  function commonStart(a, b) {
    var end = 0, open = false;
    for (var k = 0; k < a.n && k < b.n && sameCommand(a, k, b, k); k++) {
      var op = a.c[a.at[k]];
      if (op === 2) open = true;
      if (op === 3) open = false;
      if (!open) end = k + 1;
    }
    return end;
  }

  // The pixels commands [0, end) of `f` paint, overlaps counted each time.
  function paintedArea(f, end) {
    var area = 0, c = f.c;
    for (var k = 0; k < end; k++) {
      var a = f.at[k] + 1, op = c[a - 1];
      if (op === 1) area += gameW * gameH;
      else if (op === 4) area += c[a + 3] * c[a + 4];
      else if (op === 5) area += c[a + 2] * c[a + 3];
      else if (op === 6) area += c[a + 6] * c[a + 7];
    }
    return area;
  }

  // What the canvas shows (a Frame; null when it must be painted whole) and the back layer:
  // while frames keep starting with the same commands (the background, the board and its
  // cells and the pieces at rest under moving pieces and effects), those are kept painted in
  // a canvas of their own, and painting the canvas starts by copying it. When the commands it
  // holds change (a piece starts to fall, a booster's cell empties, pieces come to rest), only
  // the tiles those commands touch are painted again in it. A layer is kept for each of the
  // last two backing sizes (the full one and the moving picture's smaller one), so going from
  // one to the other brings a layer up to date in the tiles that differ instead of anew.
  var shown = null;
  var prefix = { end: 0, steady: 0 };
  var layers = [];
  var back = newLayer();

  function newLayer() {
    return { canvas: null, ctx: null, frame: null, end: 0, upTo: 0 };
  }

  // Makes `back` the layer of the canvas's backing size.
  function useLayer() {
    if (back.canvas && back.canvas.width === canvas.width && back.canvas.height === canvas.height) return;
    back = layers.find(function (l) { return l.canvas.width === canvas.width && l.canvas.height === canvas.height; });
    if (back) return;
    back = newLayer();
    back.canvas = makeCanvas(canvas.width, canvas.height);
    back.ctx = back.canvas.getContext("2d", { alpha: false });
    layers.push(back);
    if (layers.length > 2) layers.shift();
  }

  // Forgets every layer's pictures (the game's size changed, or the canvas lost its pixels).
  function dropLayers() {
    layers = [];
    back = newLayer();
  }

  // Paints commands [from, to) of `f` in `target` (a 2-D context), only those that touch a
  // marked tile of `damage`, clipped to those tiles; the whole canvas when `damage` is null.
  // With `layer`, the tiles start as the back layer shows them.
  function paintInto(target, f, from, to, damage, layer) {
    var main = ctx;
    ctx = target;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.save();
    if (damage) {
      ctx.beginPath();
      damage.rects().forEach(function (r) { ctx.rect(r[0], r[1], r[2], r[3]); });
      ctx.clip();
    }
    if (layer) {
      ctx.globalAlpha = 1;
      ctx.globalCompositeOperation = damage ? "source-over" : "copy";
      ctx.drawImage(layer, 0, 0);
      ctx.globalCompositeOperation = "source-over";
    }
    paint(f, from, to, damage);
    ctx.restore();
    ctx = main;
  }

  // Brings the back layer towards commands [0, end) of `f`. Tiles where it differs (a piece
  // that started to fall, a booster's emptied cell, pieces come to rest) are painted again in
  // it when they are few, or once `steady` frames running have started with the same
  // commands as this one (a layer brought up to date for one frame only would cost a paint
  // of those tiles and save none); until then the layer is left as it is and those tiles of
  // the canvas are painted from the first command (`stale`). Returns the stale tiles, or
  // null; outside them the layer shows commands [0, back.upTo) of `f`.
  var kSettleFrames = 1;
  function updateBack(f, end, steady) {
    if (end === 0 || paintedArea(f, end) < 1.5 * gameW * gameH) {
      // Copying a layer costs more than painting so little again.
      back.frame = null;
      back.end = back.upTo = 0;
      return null;
    }
    back.upTo = end;
    var damage = null, all = canvas.width * canvas.height;
    if (back.frame) {
      damage = new Damage();
      compare(back.frame, back.end, f, end, damage);
      if (!damage.any && !damage.whole) {
        back.frame = f;
        back.end = end;
        return null;
      }
      var area = damage.whole ? all : damage.area();
      if (area > all / 8 && steady < kSettleFrames) {
        // A command near the start changed (a booster's piece went, a piece began to fall):
        // the frame's common start ends there, but the layer may still show most of what
        // this frame paints up to the layer's own last command. Then the layer serves up to
        // there, and only the tiles of the commands that differ are stale.
        var aligned = alignedEnd(f);
        if (aligned > end) {
          var closer = new Damage();
          compare(back.frame, back.end, f, aligned, closer);
          if (!closer.whole && closer.area() < area) {
            back.upTo = aligned;
            return closer.any ? closer : null;
          }
        }
        return damage.whole ? "whole" : damage;
      }
      // Clipped to the tiles unless nearly all of them: half the layer painted again costs
      // half a whole one.
      if (area > all * 0.85) damage = null;
    }
    paintInto(back.ctx, f, 0, end, damage, null);
    stats[damage ? "backLayerParts" : "backLayers"] = (stats[damage ? "backLayerParts" : "backLayers"] || 0) + 1;
    back.frame = f;
    back.end = end;
    return null;
  }

  // The end in `f` of the commands the back layer shows: one past the command of `f` equal to
  // the layer's last, looked for near the same place, where no clip is open; 0 when none.
  function alignedEnd(f) {
    var a = back.frame, k = back.end - 1;
    for (var d = 0; k >= 0 && d < 64; d++) {
      for (var side = 0; side < 2; side++) {
        var j = side ? k - d : k + d;
        if (j < 0 || j >= f.n || f.hash[j] !== a.hash[k] || !sameCommand(a, k, f, j)) continue;
        var op = f.c[f.at[j]];
        return op === 3 || (op !== 2 && f.clip[j] < 0) ? j + 1 : 0;
      }
    }
    return 0;
  }

  function paintChanged(c, bytes) {
    var f = new Frame(c, bytes), last = shown;  // `last` at any size: what the game drew before
    if (shown && (shown.width !== canvas.width || shown.height !== canvas.height)) shown = null;
    var damage = null;
    if (shown) {
      damage = new Damage();
      compare(shown, shown.n, f, f.n, damage);
      var area = damage.area(), all = canvas.width * canvas.height;
      // A large change moves the picture: on a slow device it goes to a smaller canvas.
      if (area > all / 4) {
        motion.whole = true;
        if (motion.scale < 1 && setBacking(motion.scale)) shown = null;
        if (!shown || area > all * 0.6) damage = null;
      }
    }
    // The back layer follows the commands this frame starts with as the last one did.
    useLayer();
    var end = last ? commonStart(f, last) : back.frame ? Math.min(commonStart(f, back.frame), back.end) : 0;
    // Frames running whose common start was this one's (this frame starts as the last did
    // up to `end`, so the same `end` twice is the same commands).
    prefix.steady = last && end === prefix.end ? prefix.steady + 1 : 0;
    prefix.end = end;
    var stale = updateBack(f, end, prefix.steady);
    var layer = back.frame ? back.canvas : null, from = back.frame ? back.upTo : 0;
    if (stale === "whole") layer = null, from = 0, stale = null;
    if (!damage && stale) {
      // The whole canvas: the stale tiles from the first command, the rest over the layer.
      damage = new Damage();
      damage.marks.fill(1);
      damage.any = true;
    }
    if (!damage) {
      stats.fullPaints = (stats.fullPaints || 0) + 1;
      paintInto(ctx, f, from, f.n, null, layer);
    } else if (damage.any || damage.whole) {
      stats.partPaints = (stats.partPaints || 0) + 1;
      if (stale) {
        var fresh = damage.minus(stale), old = damage.and(stale);
        if (fresh.any) paintInto(ctx, f, from, f.n, fresh, layer);
        if (old.any) paintInto(ctx, f, 0, f.n, old, null);
      } else {
        paintInto(ctx, f, from, f.n, damage, layer);
      }
    }
    f.width = canvas.width;
    f.height = canvas.height;
    shown = f;
  }

  // Paints commands [from, to) of frame `f` (`from` where no clip is open), in game pixels;
  // with `damage`, only those that can touch its marked tiles.
  function paint(f, from, to, damage) {
    baseTransform();
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = "source-over";
    ctx.imageSmoothingEnabled = true;
    var c = f.c, bytes = f.bytes, clips = 0;
    for (var k = from; k < to; k++) {
      var i = f.at[k], op = c[i++];
      if (damage && op !== 2 && op !== 3 && !damage.touches(f, k)) continue;
      switch (op) {
        case 1:
          ctx.fillStyle = rgba(c[i], c[i + 1], c[i + 2], 1);
          ctx.fillRect(0, 0, gameW, gameH);
          break;
        case 2:
          ctx.save();
          ctx.beginPath();
          ctx.rect(c[i], c[i + 1], c[i + 2], c[i + 3]);
          ctx.clip();
          clips++;
          break;
        case 3:
          if (clips > 0) {
            ctx.restore();
            clips--;
          }
          break;
        case 4: drawImage(c, i); break;
        case 5: drawRect(c, i); break;
        case 6: drawText(c, i, bytes); break;
        case 7: drawRing(c, i); break;
        case 8: drawBeam(c, i); break;
      }
    }
    while (clips-- > 0) ctx.restore();
  }

  // ---- Sound: Web Audio, started by the player's first touch or key. ----
  var audio = null;
  var sounds = new Map();  // id -> {channels: [Float32Array], rate, buffer}
  var music = { id: 0, volume: 1, loop: true, source: null, gain: null };

  function audioContext() {
    if (!audio) {
      var AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return null;
      audio = new AC();
    }
    return audio;
  }

  function unlockAudio() {
    if (document.visibilityState === "hidden" || stats.quit || paused) return;
    var a = audioContext();
    if (a && a.state !== "running") a.resume().then(startMusic, function () {});
    else startMusic();
  }

  // A sound's Web Audio buffer, made as its samples arrive (a buffer needs no audio context),
  // so the first tap that plays it copies nothing.
  function keepSound(id, channels, rate) {
    var s = { channels: channels, rate: rate, buffer: null };
    if (typeof AudioBuffer === "function") {
      try {
        s.buffer = new AudioBuffer({ length: channels[0].length, numberOfChannels: channels.length, sampleRate: rate });
        for (var ch = 0; ch < channels.length; ch++) s.buffer.copyToChannel(channels[ch], ch);
        s.channels = null;
      } catch (e) {
        s.buffer = null;
      }
    }
    sounds.set(id, s);
  }

  function bufferFor(id) {
    var s = sounds.get(id);
    if (!s || !audio) return null;
    if (!s.buffer) {
      s.buffer = audio.createBuffer(s.channels.length, s.channels[0].length, s.rate);
      for (var ch = 0; ch < s.channels.length; ch++) s.buffer.getChannelData(ch).set(s.channels[ch]);
    }
    return s.buffer;
  }

  function stopMusic() {
    if (music.source) {
      try { music.source.stop(); } catch (e) {}
      music.source.disconnect();
    }
    music.source = null;
  }

  function startMusic() {
    if (!music.id || music.source || !audio || audio.state !== "running") return;
    var buffer = bufferFor(music.id);
    if (!buffer) return;
    music.gain = audio.createGain();
    music.gain.gain.value = music.volume;
    music.gain.connect(audio.destination);
    music.source = audio.createBufferSource();
    music.source.buffer = buffer;
    music.source.loop = music.loop;
    music.source.connect(music.gain);
    music.source.start();
  }

  // The sound worker (jollop-synth-worker.js) makes the sounds off this thread.
  var worker = null, pendingSounds = new Map();  // name -> id
  function synthWorker() {
    if (worker !== null) return worker || null;
    try {
      worker = new Worker("jollop-synth-worker.js");
    } catch (e) {
      worker = false;
      return null;
    }
    worker.onmessage = function (e) {
      var id = pendingSounds.get(e.data.name);
      pendingSounds.delete(e.data.name);
      if (id === undefined) return;
      if (e.data.error) return void console.warn("[warning] " + e.data.error);
      keepSound(id, e.data.channels, e.data.rate);
      stats.soundsMade = (stats.soundsMade || 0) + 1;
      if (music.id === id) startMusic();
    };
    worker.onerror = function (e) { console.warn("[warning] Sound worker: " + (e.message || e)); };
    return worker;
  }

  // No sound from a hidden tab: the context sleeps until the tab is shown again.
  document.addEventListener("visibilitychange", function () {
    if (!audio) return;
    if (document.visibilityState === "hidden") audio.suspend().catch(function () {});
    else if (!stats.quit && !paused) audio.resume().then(startMusic, function () {});
  });

  // ---- The interface the compiled game calls. ----
  // What the page did, for the test build's probe (page/probe/jollop-probe.js).
  var stats = { effects: 0, toasts: [], quit: false, paints: 0, frames: 0, frameTimes: [], frameGaps: [],
                music: [], storageFaults: [], paintTimes: [] };
  var page = Module.jollopPage || {};
  Object.assign(page, {
    ready: function () { startGame(); },
    texture: function (id, pixels, w, h) {
      stats.texturesMade = (stats.texturesMade || 0) + 1;
      var work = workCanvas(w, h);
      work.ctx.putImageData(new ImageData(new Uint8ClampedArray(pixels), w, h), 0, 0);
      forget(textures.get(id));
      textures.set(id, still(work.canvas));
      var solid = true;
      for (var i = 3; i < pixels.length && solid; i += 4) solid = pixels[i] === 255;
      if (solid) opaque.add(id);
      else opaque.delete(id);
    },
    release: function (id) {
      forget(textures.get(id));
      textures.delete(id);
      opaque.delete(id);
      forget(strips.has(id) && strips.get(id).picture);
      strips.delete(id);
      hueMisses.delete(id);
      var prefix = id + "|";
      Array.from(tints.keys()).forEach(function (k) {
        if (!k.startsWith(prefix)) return;
        forget(tints.get(k));
        tints.delete(k);
      });
    },
    paint: function (c, bytes) {
      stats.paints++;
      tintsLeft = roughLeft = kTintsKeptPerFrame;
      stripsLeft = kStripsPerFrame;
      var t0 = performance.now();
      paintChanged(c, bytes);
      stats.paintTimes.push(performance.now() - t0);
      if (stats.paintTimes.length > 600) stats.paintTimes.shift();
    },
    // Paints the frame shown again, whole and from its first command (after the canvas lost
    // its pixels, as when the browser drops a context; the browser test compares this with
    // what painting changes only gave).
    repaint: function () {
      if (!shown) return;
      var f = shown;
      shown = null;
      dropLayers();
      paintChanged(f.c, f.bytes);
    },
    measure: measureText,
    sound: function (id, samples, rate, channels) {
      var frames = Math.floor(samples.length / channels), data = [];
      for (var ch = 0; ch < channels; ch++) {
        var out = new Float32Array(frames);
        for (var f = 0; f < frames; f++) out[f] = samples[f * channels + ch] / 32768;
        data.push(out);
      }
      keepSound(id, data, rate);
    },
    play: function (id, volume) {
      stats.effects++;
      if (!audio || audio.state !== "running") return;
      var buffer = bufferFor(id);
      if (!buffer) return;
      var gain = audio.createGain();
      gain.gain.value = volume;
      gain.connect(audio.destination);
      var source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(gain);
      source.onended = function () { gain.disconnect(); };
      source.start();
    },
    music: function (id, volume, loop) {
      stats.music.push({ id: id, volume: volume });
      stopMusic();
      music.id = id;
      music.volume = volume;
      music.loop = !!loop;
      startMusic();
    },
    // Sound `id` made by the sound worker; false when the page has none.
    makeSound: function (id, name) {
      var w = synthWorker();
      if (!w) return false;
      pendingSounds.set(name, id);
      w.postMessage({ name: name });
      return true;
    },
    soundRunning: function () { return !!audio && audio.state === "running"; },
    musicVolume: function (volume) {
      stats.music.push({ id: music.id, volume: volume });
      music.volume = volume;
      if (music.gain) music.gain.gain.value = volume;
    },
    toast: function (text) {
      stats.toasts.push(text);
      toastQueue.push(text);
      showToasts();
    },
    quit: function () {
      // A page cannot close its own tab: the game stops, what it saved is written back, and
      // an end screen offers to play again.
      stats.quit = true;
      stopMusic();
      if (audio) audio.suspend().catch(function () {});
      if (Module.jollopFileSync) Module.jollopFileSync.run();
      showNotice("ended");
    },
  });
  Module.jollopPage = page;
  page.stats = stats;

  // System toasts: one at a time over the canvas, about two seconds each.
  var toastQueue = [], toastShowing = false;
  function showToasts() {
    if (toastShowing || !toastQueue.length) return;
    toastShowing = true;
    toastBox.textContent = toastQueue.shift();
    toastBox.classList.add("shown");
    setTimeout(function () {
      toastBox.classList.remove("shown");
      setTimeout(function () {
        toastShowing = false;
        showToasts();
      }, 250);
    }, 2000);
  }

  // ---- Input: one press or release reaches the game per frame, in order. ----
  var pointerQueue = [];
  var primaryPointer = null;
  var backQueued = false;

  function canvasPoint(e) {
    var r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * gameW / r.width, (e.clientY - r.top) * gameH / r.height];
  }

  canvas.addEventListener("pointerdown", function (e) {
    unlockAudio();
    if (primaryPointer !== null || (e.pointerType === "mouse" && e.button !== 0)) return;
    primaryPointer = e.pointerId;
    try { canvas.setPointerCapture(e.pointerId); } catch (err) {}
    canvas.focus();
    pointerQueue.push([0].concat(canvasPoint(e)));
    e.preventDefault();
  });
  canvas.addEventListener("pointermove", function (e) {
    if (e.pointerId !== primaryPointer) return;
    var last = pointerQueue[pointerQueue.length - 1];
    var p = canvasPoint(e);
    if (last && last[0] === 1) { last[1] = p[0]; last[2] = p[1]; }
    else pointerQueue.push([1].concat(p));
  });
  function pointerEnd(e) {
    if (e.pointerId !== primaryPointer) return;
    primaryPointer = null;
    pointerQueue.push([2].concat(canvasPoint(e)));
  }
  canvas.addEventListener("pointerup", pointerEnd);
  canvas.addEventListener("pointercancel", pointerEnd);
  canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });
  canvas.addEventListener("contextrestored", function () { page.repaint(); });
  var keyQueue = [];
  window.addEventListener("keydown", function (e) {
    unlockAudio();
    if (e.key === "Escape") {
      if (!e.repeat) backQueued = true;
      e.preventDefault();
    } else if (e.key === "Backspace") {
      keyQueue.push([1, ""]);
      e.preventDefault();
    } else if (e.key === "Enter") {
      keyQueue.push([2, ""]);
    } else if (Array.from(e.key).length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) {
      keyQueue.push([0, e.key]);  // typed text, for a focused input field
    }
  });

  // The browser's back button or gesture is the game's back key while the game has something
  // to go back from (a popup, a screen other than home): a guard entry in the history catches
  // it and is put back. At the home screen with nothing open it leaves the page, as a back
  // button does on any page.
  function guardHistory() {
    if (!history.state || !history.state.jollop) history.pushState({ jollop: true }, "");
  }
  window.addEventListener("popstate", function () {
    if (!running || stats.quit || paused) return;
    if (Module._jollop_back(1)) {
      guardHistory();
    } else {
      history.back();
    }
  });

  function applyInput() {
    while (pointerQueue.length) {
      var e = pointerQueue.shift();
      Module._jollop_pointer(e[0], e[1], e[2]);
      if (e[0] !== 1) break;  // a press or release ends this frame's input
    }
    if (backQueued) {
      Module._jollop_back(0);
      backQueued = false;
    }
    while (keyQueue.length) {
      var k = keyQueue.shift();
      withCString(k[1], function (ptr) { Module._jollop_key(k[0], ptr); });
    }
  }

  // ---- The frame loop. ----
  var running = false, paused = false, lastTime = 0, lastFrame = 0, frames = 0;
  var frameTimes = stats.frameTimes, frameGaps = stats.frameGaps;

  function frame(now) {
    if (stats.quit || paused) return;
    requestAnimationFrame(frame);
    // Displays faster than the game's frame rate skip refreshes instead of speeding it up.
    var fps = Module._jollop_target_fps() || 60;
    if (lastFrame && now - lastFrame < 1000 / fps - 2) return;
    var dt = frames === 0 ? 1 / fps : Math.min(Math.max((now - lastTime) / 1000, 0), 0.25);
    if (frames > 0) frameGaps.push(now - lastTime);
    if (frameGaps.length > 600) frameGaps.shift();
    lastTime = lastFrame = now;
    if (fitCanvas()) Module._jollop_resize(gameW, gameH);
    applyInput();
    var started = performance.now();
    Module._jollop_frame(dt);
    frameTimes.push(performance.now() - started);
    if (frameTimes.length > 600) frameTimes.shift();
    frames++;
    stats.frames = frames;
    lighten(fps);
    followMotion(fps);
    if (frames === 1) {
      stats.firstFrameAt = performance.now();
      var loading = document.getElementById("loading");
      if (loading) loading.remove();
      document.getElementById("progress").remove();
    }
  }

  // Every second of frames: when most of them came late (below two thirds of the frame
  // rate) and the canvas has more than one pixel per CSS pixel, paint a fifth fewer pixels.
  var lateFrames = 0, countedFrames = 0;
  function lighten(fps) {
    if (document.visibilityState === "hidden" || frames < 60) return;
    countedFrames++;
    if (frameGaps.length && frameGaps[frameGaps.length - 1] > 1500 / fps) lateFrames++;
    if (countedFrames < fps) return;
    var late = lateFrames > countedFrames / 2;
    countedFrames = lateFrames = 0;
    if (!late || Math.min(window.devicePixelRatio || 1, 2) * pixelShare <= 1.01) return;
    pixelShare *= 0.8;
    stats.pixelShare = pixelShare;
    if (fitCanvas()) Module._jollop_resize(gameW, gameH);
  }

  // ---- Fewer pixels while the picture moves, on a device too slow for all of them. ----
  // A frame painted whole (pieces falling, a booster's effects) costs the browser time in
  // proportion to the backing store's pixels, most of it after this script is done, where
  // only the gap to the next frame shows it. When most frames after whole paints come late,
  // the moving picture is painted into a smaller backing store (the game's size and its
  // coordinates stay): a fifth fewer backing pixels across at each step, down to 0.8 of a
  // backing pixel per CSS pixel (softer while it moves, and a third fewer pixels to paint
  // than at one per CSS pixel). A picture still for a third of a second is painted again at
  // the full size.
  var kMotionFloor = 0.8;
  var motion = { scale: 1, whole: false, painted: false, counted: 0, late: 0, still: 0, readied: false };
  page.motion = motion;
  function followMotion(fps) {
    var afterWhole = motion.painted;  // the frame before this one was painted whole
    motion.painted = motion.whole;
    motion.whole = false;
    if (document.visibilityState === "hidden") return;
    if (afterWhole && frames > 60) {
      motion.counted++;
      if (frameGaps.length && frameGaps[frameGaps.length - 1] > 1500 / fps) motion.late++;
      if (motion.counted >= 12) {
        var floor = Math.min(1, kMotionFloor * cssWidth / gameW);
        if (motion.late > motion.counted / 2 && motion.scale > floor) {
          // Straight to the floor when the next step would come close to it: each new size
          // costs a picture painted whole.
          motion.scale = motion.scale * 0.8 < floor * 1.1 ? floor : motion.scale * 0.8;
          stats.motionScale = motion.scale;
        }
        motion.counted = motion.late = 0;
      }
    }
    if (motion.painted) {
      motion.still = 0;
      motion.readied = false;
    } else if (++motion.still >= fps / 3 && canvas.width !== gameW && shown) {
      setBacking(1);
      paintChanged(shown.c, shown.bytes);
    } else if (motion.still >= fps / 2 && !motion.readied && canvas.width === gameW) {
      motion.readied = true;
      readyMovingLayer();
    }
  }

  // Half a second into a still picture, the layer of the moving size is brought to what the
  // still frame starts with (the full size's layer), in a frame where nothing moves so its
  // time shows nowhere. The next move's first frames in the smaller canvas then paint what
  // the move changed over it, instead of most of the screen from the first command.
  function readyMovingLayer() {
    var other = layers.find(function (l) { return l !== back; });
    if (!other || !back.frame || other.frame === back.frame) return;
    var w = other.canvas.width, h = other.canvas.height, damage = null;
    if (other.frame) {
      damage = new Damage(w, h);
      compare(other.frame, other.end, back.frame, back.end, damage);
      if (damage.whole || damage.area() > w * h * 0.85) damage = null;
    }
    if (!damage || damage.any) {
      paintInto(other.ctx, back.frame, 0, back.end, damage, null);
      stats.movingLayersReadied = (stats.movingLayersReadied || 0) + 1;
    }
    other.frame = back.frame;
    other.end = back.end;
  }

  // The query holds the desktop's options: "?level=3&lang=FR&mute" is --level 3 --lang FR --mute.
  function pageArgs() {
    var args = [];
    params.forEach(function (value, key) {
      args.push("--" + key);
      if (value !== "") args.push(value);
    });
    return args.join("\n");
  }

  // The game starts once this tab may play and its saved files are loaded.
  var starting = false;
  function startGame() {
    if (starting) return;
    starting = true;
    showPageTexts();
    var go = function () {
      running = true;
      fitCanvas();
      withCString(pageArgs(), function (ptr) { Module._jollop_start(gameW, gameH, ptr); });
      guardHistory();
      requestAnimationFrame(frame);
    };
    if (Module.jollopLoadFiles) Module.jollopLoadFiles(go);
    else go();
  }

  // Calls fn with `text` as a NUL-terminated UTF-8 string in the game's memory.
  var encoder = new TextEncoder();
  function withCString(text, fn) {
    var bytes = encoder.encode(text + "\0"), ptr = Module._malloc(bytes.length);
    Module.HEAPU8.set(bytes, ptr);
    try {
      fn(ptr);
    } finally {
      Module._free(ptr);
    }
  }

  page.withCString = withCString;

  // The game's text for `key` (its tables, the player's language).
  function text(key) {
    var out = key;
    withCString(key, function (k) {
      withCString(pageArgs(), function (a) { out = page.string(Module._jollop_text(k, a)); });
    });
    return out;
  }
  page.text = text;

  page.string = function (ptr) {
    var end = ptr;
    while (Module.HEAPU8[end]) end++;
    return decoder.decode(Module.HEAPU8.subarray(ptr, end));
  };

  // ---- Notices over the game: another tab plays, the game ended. ----
  var noticeBox = document.getElementById("notice");
  var kNotices = {
    elsewhere: { title: "web_elsewhere_title", text: "web_elsewhere_text", button: "web_play_here" },
    moved: { title: "web_moved_title", text: "web_moved_text", button: "web_play_here" },
    ended: { title: "web_ended_title", text: "web_ended_text", button: "web_play_again" },
  };
  function showNotice(kind, onButton) {
    var n = kNotices[kind];
    noticeBox.querySelector("h1").textContent = text(n.title);
    noticeBox.querySelector("p").textContent = text(n.text);
    var button = noticeBox.querySelector("button");
    button.textContent = text(n.button);
    button.onclick = onButton || function () { location.reload(); };
    noticeBox.dataset.kind = kind;
    noticeBox.hidden = false;
    var loading = document.getElementById("loading");
    if (loading) loading.hidden = true;
    if (bar.parentNode) bar.hidden = true;
  }
  function hideNotice() {
    noticeBox.hidden = true;
    delete noticeBox.dataset.kind;
    var loading = document.getElementById("loading");
    if (loading) loading.hidden = false;
  }

  // The page's own texts in the player's language, once the game's tables can be read.
  function showPageTexts() {
    var turn = document.getElementById("turn");
    if (turn) {
      turn.querySelector("h1").textContent = text("web_turn_title");
      turn.querySelector("p").textContent = text("web_turn_text");
    }
  }

  // ---- One tab plays at a time. ----
  // The playing tab holds the "jollop-writer" lock. A tab opened while another plays waits
  // before loading any saved file, shows a notice, and on "Play here" asks the playing tab
  // (over a broadcast channel) to hand over: that tab stops, finishes writing its files back
  // and lets the lock go; the waiting tab then loads the files and plays.
  var kLock = "jollop-writer";
  var channel = typeof BroadcastChannel !== "undefined" ? new BroadcastChannel("jollop") : null;
  var releaseLock = null;

  function handOver() {
    if (!releaseLock) return;
    paused = true;
    stopMusic();
    if (audio) audio.suspend().catch(function () {});
    showNotice("moved", function () {
      sessionStorage.setItem("jollop.take", "1");
      location.reload();
    });
    // Let go once every write-back has finished (a journalled change is safe either way),
    // or after a few seconds at most.
    var sync = Module.jollopFileSync, until = Date.now() + 5000;
    if (sync) sync.run();
    (function wait() {
      if (sync && !sync.idle() && Date.now() < until) return void setTimeout(wait, 50);
      var release = releaseLock;
      releaseLock = null;
      release();
    })();
  }
  if (channel) channel.onmessage = function (e) {
    if (e.data && e.data.type === "take") handOver();
  };

  Module.jollopBeforeLoad = function (load) {
    if (!navigator.locks) return void load();  // older browsers: every tab plays
    var holding = function (lock) {
      return new Promise(function (release) {
        releaseLock = release;
        hideNotice();
        load();
      });
    };
    var take = function () {
      if (channel) channel.postMessage({ type: "take" });
    };
    navigator.locks.request(kLock, { ifAvailable: true }, function (lock) {
      if (lock) return holding(lock);
      // Wait in line: this tab plays as soon as the other lets go (handed over or closed).
      navigator.locks.request(kLock, holding);
      if (sessionStorage.getItem("jollop.take")) {
        sessionStorage.removeItem("jollop.take");
        take();
      } else {
        showNotice("elsewhere", function () {
          noticeBox.querySelector("button").disabled = true;
          take();
        });
      }
    });
  };

  // ---- Download progress: the game's code and its data file, in bytes. ----
  var bar = document.getElementById("progress"), fill = bar.querySelector("div");
  var loaded = { wasm: 0, data: 0 }, totals = { wasm: 0, data: 0 };
  function showProgress() {
    if (!noticeBox.hidden) return;
    var total = totals.wasm + totals.data, done = Math.min(loaded.wasm, totals.wasm) + Math.min(loaded.data, totals.data);
    if (!total) return;
    bar.hidden = false;
    bar.setAttribute("aria-valuenow", Math.round(done * 100 / total));
    fill.style.width = (done * 100 / total).toFixed(1) + "%";
  }

  window.Module = Module;
  Module.canvas = canvas;
  Module.print = function (text) { console.info(text); };
  Module.printErr = function (text) { console.warn(text); };
  Module.onAbort = function (what) { console.error("[error] The game stopped: " + what); };
  // emscripten's data-file loader reports "Downloading data... (done/total)".
  Module.setStatus = function (text) {
    var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || "");
    if (m) {
      loaded.data = Number(m[1]);
      totals.data = Number(m[2]);
      showProgress();
    }
  };
  // The game's code is fetched here, so its bytes can be counted as they arrive; the size
  // comes from the response (before any transfer compression it is only an estimate, so the
  // bar never runs past its end).
  Module.instantiateWasm = function (imports, receive) {
    fetch("jollop.wasm", { credentials: "same-origin" }).then(function (response) {
      if (!response.ok) throw new Error("HTTP status " + response.status);
      var length = Number(response.headers.get("Content-Length")) || 0;
      totals.wasm = response.headers.get("Content-Encoding") ? Math.max(length * 3, 1) : length;
      if (!response.body || !response.body.getReader) return response.arrayBuffer();
      var reader = response.body.getReader(), parts = [], size = 0;
      return (function next() {
        return reader.read().then(function (r) {
          if (r.done) {
            var bytes = new Uint8Array(size), at = 0;
            parts.forEach(function (p) { bytes.set(p, at); at += p.length; });
            loaded.wasm = totals.wasm = size;
            showProgress();
            return bytes.buffer;
          }
          parts.push(r.value);
          size += r.value.length;
          loaded.wasm = size;
          if (size > totals.wasm) totals.wasm = size;
          showProgress();
          return next();
        });
      })();
    }).then(function (bytes) {
      return WebAssembly.instantiate(bytes, imports);
    }).then(function (result) {
      receive(result.instance);
    }).catch(function (e) {
      console.error("[error] The game's code did not load: " + e);
    });
    return {};
  };

  // The service worker keeps the game's files for offline play (not on a file:// page).
  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    window.addEventListener("load", function () {
      navigator.serviceWorker.register("service-worker.js").catch(function (e) {
        console.warn("[warning] Offline play unavailable: " + e);
      });
    });
  }
})();
