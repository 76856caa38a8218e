// Before the browser tests: builds the interface again when a source is newer than the build
// the tests serve, so a test never passes or fails on yesterday's bundle.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const UI = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const INPUTS = ["src", "public", "index.html", "vite.config.ts", "package-lock.json"];

function newest(p: string): number {
  const stat = fs.statSync(p, { throwIfNoEntry: false });
  if (!stat) return 0;
  if (!stat.isDirectory()) return stat.mtimeMs;
  let latest = stat.mtimeMs;
  for (const entry of fs.readdirSync(p)) latest = Math.max(latest, newest(path.join(p, entry)));
  return latest;
}

export default function buildWhenStale(): void {
  const built = fs.statSync(path.join(UI, "dist/index.html"), { throwIfNoEntry: false })?.mtimeMs ?? 0;
  const sources = Math.max(...INPUTS.map((p) => newest(path.join(UI, p))));
  if (built >= sources) return;
  console.log("the interface changed since its last build: building it");
  execFileSync("npx", ["--no-install", "vite", "build", "--logLevel", "warn"], { cwd: UI, stdio: "inherit" });
}
