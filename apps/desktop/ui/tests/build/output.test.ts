import { describe, expect, it } from "vitest";
import fs from "node:fs";
import path from "node:path";
import crypto from "node:crypto";
import { fileURLToPath } from "node:url";

// Checks the build output that the executable embeds: under a policy of script-src 'self'
// nothing may run inline and every script must be a file of its own. Inline styles are
// allowed (renderers write <style> elements), but the page itself keeps its styles in the
// stylesheet.

const DIST = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../dist");

function files(dir: string): string[] {
  return fs
    .readdirSync(dir, { withFileTypes: true })
    .flatMap((e) => (e.isDirectory() ? files(path.join(dir, e.name)) : [path.join(dir, e.name)]));
}

describe("build output", () => {
  if (!fs.existsSync(path.join(DIST, "index.html"))) {
    it("exists", () => {
      throw new Error(`no build in ${DIST}: run "npm run build" first`);
    });
    return;
  }
  const html = fs.readFileSync(path.join(DIST, "index.html"), "utf8");
  const all = files(DIST).map((f) => "/" + path.relative(DIST, f).split(path.sep).join("/"));

  it("the page has no inline script, style or event handler", () => {
    const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/gi)];
    expect(scripts.length).toBeGreaterThan(0);
    for (const [, attrs, body] of scripts) {
      expect(attrs).toMatch(/\bsrc="\/assets\/[^"]+\.js"/);
      expect(body!.trim()).toBe("");
    }
    expect(html).not.toMatch(/<style\b/i);
    expect(html).not.toMatch(/\sstyle\s*=/i);
    expect(html).not.toMatch(/\son[a-z]+\s*=/i);
    expect(html).not.toMatch(/javascript:/i);
    expect(html).toMatch(/<link rel="stylesheet"[^>]*href="\/assets\/index-[A-Za-z0-9_-]{8}\.css"/);
  });

  it("every asset is named module-hash.ext, and the page refers to files that exist", () => {
    for (const f of all.filter((p) => p.startsWith("/assets/"))) {
      expect(f).toMatch(/^\/assets\/[A-Za-z0-9_.-]+-[A-Za-z0-9_-]{8}\.[a-z0-9]+$/);
    }
    for (const [, ref] of html.matchAll(/(?:src|href)="([^"]+)"/g)) expect(all).toContain(ref);
    expect(all).toContain("/app-icon.svg");
    expect(all.some((f) => /^\/assets\/PretendardVariable-[A-Za-z0-9_-]{8}\.woff2$/.test(f))).toBe(true);
    expect(all.filter((f) => f.endsWith(".map"))).toEqual([]);
  });

  it("styles carry no inlined data and scripts are plain module files", () => {
    for (const f of all.filter((p) => p.endsWith(".css"))) {
      const css = fs.readFileSync(path.join(DIST, f), "utf8");
      expect(css).not.toMatch(/url\(\s*["']?data:/);
      expect(css).toMatch(/font-family:\s*"?Pretendard Variable/);
    }
    for (const f of all.filter((p) => /\.m?js$/.test(p))) {
      const js = fs.readFileSync(path.join(DIST, f), "utf8");
      // matched as booleans: a failure must not print a whole bundle
      expect(/\beval\(|new Function\(/.test(js), `${f} compiles code at run time`).toBe(false);
      expect(js.includes("\r"), `${f} holds carriage returns`).toBe(false);
    }
  });

  it("gives each script a digest for the security policy", () => {
    const digests = all
      .filter((f) => /\.m?js$/.test(f))
      .map(
        (f) =>
          `'sha256-${crypto
            .createHash("sha256")
            .update(fs.readFileSync(path.join(DIST, f)))
            .digest("base64")}'`,
      );
    expect(digests.length).toBeGreaterThan(0);
    for (const d of digests) expect(d).toHaveLength(53);
  });
});
