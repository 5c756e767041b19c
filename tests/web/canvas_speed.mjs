// Measures what drawing a board frame costs in headless chromium with the 2-D canvas and with
// WebGL, to choose the web host's renderer. A frame is what the level screen draws: a
// background, 81 cell pictures, 81 pieces, 60 tinted and turned particles and 12 texts, at
// 540x960. Each frame is waited for (a one-pixel read-back), so the time is the real cost.
//
//   node tests/web/canvas_speed.mjs [FRAMES]
// Prints milliseconds per frame for each; a measurement, not a test.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

const frames = Number(process.argv[2] || 300);

function measure(kind, frames) {
  const W = 540, H = 960;
  const canvas = document.createElement("canvas");
  canvas.width = W;
  canvas.height = H;
  document.body.appendChild(canvas);
  // Six 75-pixel pictures with soft edges, like the board's pieces.
  const pictures = [];
  for (let k = 0; k < 6; k++) {
    const c = document.createElement("canvas");
    c.width = c.height = 76;
    const g = c.getContext("2d");
    const grad = g.createRadialGradient(38, 30, 4, 38, 38, 36);
    grad.addColorStop(0, "#fff");
    grad.addColorStop(1, `hsl(${k * 60},70%,50%)`);
    g.fillStyle = grad;
    g.beginPath();
    g.arc(38, 38, 34, 0, Math.PI * 2);
    g.fill();
    pictures.push(c);
  }
  const items = [];
  for (let i = 0; i < 81; i++) items.push({ p: i % 2, x: 40 + (i % 9) * 60, y: 300 + Math.floor(i / 9) * 60, s: 58, a: 0, t: [1, 1, 1, 1] });
  for (let i = 0; i < 81; i++) items.push({ p: 2 + (i * 7) % 4, x: 40 + (i % 9) * 60, y: 300 + Math.floor(i / 9) * 60, s: 54, a: 0, t: [1, 1, 1, 1] });
  for (let i = 0; i < 60; i++) items.push({ p: i % 6, x: 270 + 200 * Math.cos(i), y: 600 + 200 * Math.sin(i * 1.3), s: 20, a: i, t: [1, 0.6, 0.3, 0.7] });

  if (kind === "2d") {
    const ctx = canvas.getContext("2d", { alpha: false });
    const start = performance.now();
    for (let f = 0; f < frames; f++) {
      ctx.fillStyle = "#2a2050";
      ctx.fillRect(0, 0, W, H);
      for (const it of items) {
        ctx.globalAlpha = it.t[3];
        if (it.a) {
          ctx.save();
          ctx.translate(it.x, it.y);
          ctx.rotate(it.a + f * 0.1);
          ctx.drawImage(pictures[it.p], -it.s / 2, -it.s / 2, it.s, it.s);
          ctx.restore();
        } else {
          ctx.drawImage(pictures[it.p], it.x - it.s / 2, it.y - it.s / 2, it.s, it.s);
        }
      }
      ctx.globalAlpha = 1;
      ctx.fillStyle = "#fff";
      ctx.font = "bold 28px sans-serif";
      for (let t = 0; t < 12; t++) ctx.fillText("Score " + (f + t), 20 + (t % 3) * 170, 60 + Math.floor(t / 3) * 50);
      ctx.getImageData(0, 0, 1, 1);
    }
    return (performance.now() - start) / frames;
  }

  const gl = canvas.getContext("webgl", { alpha: false, antialias: false });
  if (!gl) return null;
  const vs = "attribute vec2 p; attribute vec2 uv; attribute vec4 c; varying vec2 v; varying vec4 k;" +
    "void main(){ v=uv; k=c; gl_Position=vec4(p.x/270.0-1.0, 1.0-p.y/480.0, 0, 1); }";
  const fs = "precision mediump float; uniform sampler2D t; varying vec2 v; varying vec4 k;" +
    "void main(){ gl_FragColor = texture2D(t, v) * k; }";
  const sh = (type, src) => { const s = gl.createShader(type); gl.shaderSource(s, src); gl.compileShader(s); return s; };
  const prog = gl.createProgram();
  gl.attachShader(prog, sh(gl.VERTEX_SHADER, vs));
  gl.attachShader(prog, sh(gl.FRAGMENT_SHADER, fs));
  gl.linkProgram(prog);
  gl.useProgram(prog);
  // One atlas of the six pictures, and the texts drawn once into a texture of their own.
  const atlas = document.createElement("canvas");
  atlas.width = 76 * 8;
  atlas.height = 76;
  pictures.forEach((p, k) => atlas.getContext("2d").drawImage(p, k * 76, 0));
  const text = document.createElement("canvas");
  text.width = 512;
  text.height = 256;
  const tex = (source) => {
    const t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, source);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    return t;
  };
  const atlasTex = tex(atlas), textTex = tex(text);
  const buffer = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
  const loc = (n) => gl.getAttribLocation(prog, n);
  gl.enableVertexAttribArray(loc("p"));
  gl.enableVertexAttribArray(loc("uv"));
  gl.enableVertexAttribArray(loc("c"));
  gl.vertexAttribPointer(loc("p"), 2, gl.FLOAT, false, 32, 0);
  gl.vertexAttribPointer(loc("uv"), 2, gl.FLOAT, false, 32, 8);
  gl.vertexAttribPointer(loc("c"), 4, gl.FLOAT, false, 32, 16);
  gl.enable(gl.BLEND);
  gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
  const data = new Float32Array(items.length * 6 * 8);
  const pixel = new Uint8Array(4);
  const start = performance.now();
  for (let f = 0; f < frames; f++) {
    gl.clearColor(0.16, 0.12, 0.31, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    let n = 0;
    for (const it of items) {
      const ang = it.a ? it.a + f * 0.1 : 0, cs = Math.cos(ang) * it.s / 2, sn = Math.sin(ang) * it.s / 2;
      const u0 = (it.p * 76) / atlas.width, u1 = (it.p * 76 + 76) / atlas.width;
      const corners = [[-1, -1, u0, 0], [1, -1, u1, 0], [1, 1, u1, 1], [-1, -1, u0, 0], [1, 1, u1, 1], [-1, 1, u0, 1]];
      for (const [dx, dy, u, v] of corners) {
        data.set([it.x + dx * cs - dy * sn, it.y + dx * sn + dy * cs, u, v, it.t[0], it.t[1], it.t[2], it.t[3]], n);
        n += 8;
      }
    }
    gl.bindTexture(gl.TEXTURE_2D, atlasTex);
    gl.bufferData(gl.ARRAY_BUFFER, data, gl.DYNAMIC_DRAW);
    gl.drawArrays(gl.TRIANGLES, 0, items.length * 6);
    // The texts change each frame: drawn on a 2-D canvas and uploaded, as a WebGL host must.
    const tg = text.getContext("2d");
    tg.clearRect(0, 0, 512, 256);
    tg.fillStyle = "#fff";
    tg.font = "bold 28px sans-serif";
    for (let t = 0; t < 12; t++) tg.fillText("Score " + (f + t), 10 + (t % 3) * 170, 30 + Math.floor(t / 3) * 50);
    gl.bindTexture(gl.TEXTURE_2D, textTex);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, text);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 0, 0, 1, 1, 1, 1, 512, 0, 1, 0, 1, 1, 1, 1, 512, 256, 1, 1, 1, 1, 1, 1,
      0, 0, 0, 0, 1, 1, 1, 1, 512, 256, 1, 1, 1, 1, 1, 1, 0, 256, 0, 1, 1, 1, 1, 1]), gl.DYNAMIC_DRAW);
    gl.drawArrays(gl.TRIANGLES, 0, 6);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  }
  return (performance.now() - start) / frames;
}

const profile = mkdtempSync(join(tmpdir(), "jollop-chromium-"));
const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args, userDataDir: profile });
try {
  const page = await browser.newPage();
  await page.setContent("<!doctype html><body></body>");
  for (const kind of ["2d", "webgl"]) {
    await page.evaluate(measure, kind, 20);  // warm up
    const ms = await page.evaluate(measure, kind, frames);
    console.log(`${kind}: ${ms === null ? "not available" : ms.toFixed(2) + " ms per frame"} (${frames} frames)`);
  }
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
