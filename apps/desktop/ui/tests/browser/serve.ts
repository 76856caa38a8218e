import http, { type Server } from "node:http";
import fs from "node:fs";
import path from "node:path";

// Serves the build output the way the executable does: exact asset paths, everything
// else falls back to the page, and every page carries the security policy.

export const POLICY = [
  "default-src 'self' ipc: http://ipc.localhost",
  "script-src 'self' 'wasm-unsafe-eval'",
  "img-src 'self' data: blob: https: http: qmfile: http://qmfile.localhost",
  "media-src 'self' blob: mediastream:",
  "connect-src 'self' ipc: http://ipc.localhost ws: wss: http: https:",
  "style-src 'self' 'unsafe-inline'",
  "font-src 'self' data:",
  "worker-src 'self' blob:",
].join("; ");

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".wasm": "application/wasm",
  ".gz": "application/gzip",
};

export function serve(dist: string): Promise<Server> {
  const root = path.resolve(dist);
  const server = http.createServer((req, res) => {
    let p: string;
    try {
      p = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname).replace(/\/+$/, "") || "/index.html";
    } catch {
      p = "/index.html";
    }
    let file = path.join(root, p);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      file = path.join(root, "index.html");
    }
    const ext = path.extname(file);
    const headers: Record<string, string> = {
      "Content-Type": TYPES[ext] ?? "application/octet-stream",
      "X-Content-Type-Options": "nosniff",
    };
    if (ext === ".html") headers["Content-Security-Policy"] = POLICY;
    res.writeHead(200, headers);
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}
