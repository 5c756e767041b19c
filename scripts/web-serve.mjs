// Serves the browser version's site folder on a loopback port as a static host should:
// every file compressed (brotli or gzip, whichever the browser takes, made at start and again
// when a file changes, kept in memory), with the right types, an ETag and "Cache-Control: no-cache"
// (the browser keeps each file and asks with If-None-Match whether it changed; a 304 costs a
// few bytes). The file names carry no version, so nothing may be kept without asking.
//
//   node scripts/web-serve.mjs SITE_DIR [PORT]     serve (default port 8080)
//   node scripts/web-serve.mjs SITE_DIR --sizes    print each file's size raw, gzip, brotli
import { createHash } from "node:crypto";
import { readFileSync, readdirSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, resolve, sep } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const site = resolve(process.argv[2] || "build/web/site");
const kTypes = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".png": "image/png", ".webmanifest": "application/manifest+json",
  ".css": "text/css; charset=utf-8",
};
// Pictures are compressed already.
const kCompressible = new Set([".html", ".js", ".css", ".wasm", ".data", ".webmanifest"]);

const versions = new Map();  // path -> {mtime, size, etag, raw, gzip, br}
function load(file) {
  const st = statSync(file);
  const known = versions.get(file);
  if (known && known.mtime === st.mtimeMs && known.size === st.size) return known;
  const raw = readFileSync(file);
  const v = { mtime: st.mtimeMs, size: st.size, raw, etag: `"${createHash("sha256").update(raw).digest("hex").slice(0, 20)}"` };
  if (kCompressible.has(extname(file))) {
    v.gzip = gzipSync(raw, { level: 9 });
    v.br = brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: raw.length } });
  }
  versions.set(file, v);
  return v;
}

if (process.argv[3] === "--sizes") {
  const rows = [];
  let total = [0, 0, 0];
  for (const name of readdirSync(site).sort()) {
    const v = load(join(site, name));
    const row = [v.raw.length, (v.gzip || v.raw).length, (v.br || v.raw).length];
    total = total.map((t, i) => t + row[i]);
    rows.push(`${name.padEnd(26)} ${String(row[0]).padStart(9)} ${String(row[1]).padStart(9)} ${String(row[2]).padStart(9)}`);
  }
  console.log(`${"file".padEnd(26)} ${"raw".padStart(9)} ${"gzip".padStart(9)} ${"brotli".padStart(9)}`);
  console.log(rows.join("\n"));
  console.log(`${"total".padEnd(26)} ${String(total[0]).padStart(9)} ${String(total[1]).padStart(9)} ${String(total[2]).padStart(9)}`);
  process.exit(0);
}

const port = Number(process.argv[3] || 8080);
// Compressed before the first request, so no visitor waits for it.
for (const name of readdirSync(site)) {
  try {
    load(join(site, name));
  } catch {}
}
createServer((req, res) => {
  let path;
  try {
    path = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
  } catch {
    return void res.writeHead(400).end();
  }
  const file = join(site, path === "/" ? "index.html" : path);
  if (!file.startsWith(site + sep) || (req.method !== "GET" && req.method !== "HEAD")) return void res.writeHead(404).end();
  let v;
  try {
    v = load(file);
  } catch {
    return void res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
  }
  const headers = {
    "Content-Type": kTypes[extname(file)] || "application/octet-stream",
    "Cache-Control": "no-cache",
    ETag: v.etag,
    "X-Content-Type-Options": "nosniff",
  };
  if (v.gzip) headers.Vary = "Accept-Encoding";
  if (req.headers["if-none-match"] === v.etag) return void res.writeHead(304, headers).end();
  const accepts = String(req.headers["accept-encoding"] || "");
  let body = v.raw;
  if (v.br && /\bbr\b/.test(accepts)) {
    body = v.br;
    headers["Content-Encoding"] = "br";
  } else if (v.gzip && /\bgzip\b/.test(accepts)) {
    body = v.gzip;
    headers["Content-Encoding"] = "gzip";
  }
  headers["Content-Length"] = body.length;
  res.writeHead(200, headers);
  res.end(req.method === "HEAD" ? undefined : body);
}).listen(port, "127.0.0.1", () => console.log(`Jollop in the browser: http://127.0.0.1:${port}/`));
