import { describe, expect, it } from "vitest";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { POLICY } from "../browser/serve";

// The browser tests are only worth what the policy they run under is worth: it must be the
// one the executable sends with every page.

const HEADER = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../../src/context/app_context.hpp");

/** The value of a constant written as adjacent string literals. */
function literal(source: string, name: string): string {
  const at = source.indexOf(`${name} =`);
  if (at < 0) throw new Error(`${name} is not defined in ${HEADER}`);
  // the literals run from the first quote to the semicolon after the last one
  const body = /^[^"]*((?:"(?:[^"\\]|\\.)*"\s*)+);/.exec(source.slice(at))?.[1] ?? "";
  return [...body.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1]).join("");
}

describe("page policy", () => {
  it("the browser-test server sends the executable's policy", () => {
    const native = literal(fs.readFileSync(HEADER, "utf8"), "kSecurityPolicy");
    expect(POLICY).toBe(native);
    expect(native).toContain("style-src 'self' 'unsafe-inline'");
  });
});
