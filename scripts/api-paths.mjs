#!/usr/bin/env node
// The interface's server paths: every (method, path pattern) the interface hands to `api()`, or
// to the data layer's checked `request(schema, method, path, ...)`.
//
//   node scripts/api-paths.mjs                 lists them, one "METHOD /pattern  file:line" a line
//   node scripts/api-paths.mjs --check --contract FILE [--server PATH]
//                                              fails when a path has no api_call contract case or,
//                                              with --server (the qm-testserver program, whose
//                                              `--list-routes` prints one "METHOD /api/v1/pattern"
//                                              a line), no demo route
//
// A pattern writes each interpolated segment as "*", as the test server's routes do. Calls whose
// method or path is built elsewhere (a helper's parameter, a variable) are listed in BUILT below,
// by file and argument text, with what they can be; a call the scanner can neither read nor
// find there is an error, so a new one is never skipped silently.

import { spawnSync } from "node:child_process";
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";

const ROOT = join(fileURLToPath(import.meta.url), "..", "..");
const UI_SRC = join(ROOT, "apps/desktop/ui/src");
const METHODS = ["GET", "POST", "PUT", "PATCH", "DELETE"];

// Calls whose path is not written at the call nor assigned to a name in the same file (or a
// constant of the interface) that the scanner follows: file, the argument's text, and the
// (method, pattern) pairs it stands for. `null` marks a forwarder that only passes its own
// caller's arguments on (its callers are scanned themselves).
const BUILT = [
  // the checked request passes its caller's method and path on
  { file: "data/query.ts", method: "method", path: "p", calls: null },
];

function sources(dir) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) out.push(...sources(p));
    else if (/\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name)) out.push(p);
  }
  return out.sort();
}

// The end of a string or template starting at i (the quote), templates with nested ${...}.
function skipQuoted(src, i) {
  const q = src[i];
  for (let j = i + 1; j < src.length; j++) {
    if (src[j] === "\\") j++;
    else if (src[j] === q) return j + 1;
    else if (q === "`" && src[j] === "$" && src[j + 1] === "{") j = skipBalanced(src, j + 1) - 1;
  }
  throw new Error("unterminated quote");
}

// The end of the bracketed group starting at i.
function skipBalanced(src, i) {
  const close = { "(": ")", "[": "]", "{": "}" };
  const stack = [close[src[i]]];
  for (let j = i + 1; j < src.length; j++) {
    const c = src[j];
    if (c === '"' || c === "'" || c === "`") j = skipQuoted(src, j) - 1;
    else if (c === "/" && src[j + 1] === "/") j = src.indexOf("\n", j);
    else if (close[c]) stack.push(close[c]);
    else if (c === stack[stack.length - 1]) {
      stack.pop();
      if (stack.length === 0) return j + 1;
    }
  }
  throw new Error("unbalanced brackets");
}

// The top-level arguments of the call whose "(" is at i, as source text.
function callArgs(src, i) {
  const end = skipBalanced(src, i) - 1;
  const args = [];
  let start = i + 1;
  for (let j = i + 1; j < end; j++) {
    const c = src[j];
    if (c === '"' || c === "'" || c === "`") j = skipQuoted(src, j) - 1;
    else if ("([{".includes(c)) j = skipBalanced(src, j) - 1;
    else if (c === ",") {
      args.push(src.slice(start, j).trim());
      start = j + 1;
    }
  }
  const last = src.slice(start, end).trim();
  if (last) args.push(last);
  return args;
}

// After "api" at i: an optional type argument list, then "(". Returns the "(" index or -1.
function openParen(src, i) {
  let j = i;
  if (src[j] === "<") {
    let depth = 0;
    for (; j < src.length; j++) {
      if (src[j] === "=" && src[j + 1] === ">") j++;
      else if (src[j] === "<") depth++;
      else if (src[j] === ">" && --depth === 0) break;
      else if ("{[(".includes(src[j])) j = skipBalanced(src, j) - 1;
    }
    j++;
  }
  return src[j] === "(" ? j : -1;
}

const literal = (arg) => (/^"[^"\\]*"$/.test(arg) ? arg.slice(1, -1) : null);

function readMethods(arg) {
  const one = literal(arg);
  if (one) return METHODS.includes(one) ? [one] : null;
  const m = /^[\w.!]+ \? "(\w+)" : "(\w+)"$/.exec(arg);
  return m && METHODS.includes(m[1]) && METHODS.includes(m[2]) ? [m[1], m[2]] : null;
}

function readPath(arg) {
  const one = literal(arg);
  if (one?.startsWith("/")) return one;
  const m = /^path`([^`]*)`$/s.exec(arg);
  if (m && m[1].startsWith("/")) return m[1].replace(/\$\{[^}]*\}/g, "*");
  return null;
}

// Every path written in an expression: "/..." literals and path`...` templates.
function pathsIn(expr) {
  const out = [];
  for (const m of expr.matchAll(/"\/[^"\\]*"|path`[^`]*`/g)) {
    const p = readPath(m[0]);
    if (p) out.push(p);
  }
  return out;
}

// The paths a name can hold: what every assignment to it in src (or a constant of the
// interface) writes, up to the statement's end.
function namedPaths(name, src, constants) {
  const out = [];
  for (const m of src.matchAll(new RegExp(`(?<![\\w$.])${name}\\s*=(?![=>])`, "g"))) {
    const end = src.indexOf(";", m.index);
    out.push(...pathsIn(src.slice(m.index + m[0].length, end < 0 ? undefined : end)));
  }
  return out.length ? out : (constants.get(name) ?? []);
}

// An argument that names a path (NAME, NAME(args), `${NAME}/more`): the paths it can be.
function followPath(arg, src, constants) {
  const direct = readPath(arg);
  if (direct) return [direct];
  let m = /^([A-Za-z_$][\w$]*)(?:\([^()]*\))?$/.exec(arg);
  if (m) return namedPaths(m[1], src, constants);
  m = /^`\$\{([A-Za-z_$][\w$]*)\}(\/[^`$]*)`$/.exec(arg);
  if (m) return namedPaths(m[1], src, constants).map((p) => p + m[2]);
  return [];
}

// Exported path constants ("export const NAME = "/...""), by name.
function pathConstants(files) {
  const out = new Map();
  for (const { src } of files)
    for (const m of src.matchAll(/export const ([A-Z_][A-Z0-9_]*) = ("\/[^"]*");/g)) out.set(m[1], [literal(m[2])]);
  return out;
}

/** Every call: { method, pattern, at } sorted, duplicates (same method and pattern) kept once per site. */
export function catalogue() {
  const found = [];
  const errors = [];
  const used = new Set();
  const files = sources(UI_SRC).map((file) => ({ rel: relative(UI_SRC, file), src: readFileSync(file, "utf8") }));
  const constants = pathConstants(files);
  for (const { rel, src } of files) {
    for (const m of src.matchAll(/(?<![\w$])(?:\.)?(api|request)\b/g)) {
      if (/function\s+$|\bconst\s+$|import[^;]*$/.test(src.slice(Math.max(0, m.index - 40), m.index))) continue;
      const paren = openParen(src, m.index + m[0].length);
      if (paren < 0) continue;
      const line = src.slice(0, m.index).split("\n").length;
      const at = `${rel}:${line}`;
      const args = callArgs(src, paren);
      // a request's schema comes first; a call named request with fewer arguments is another one
      if (m[1] === "request" && args.length < 3) continue;
      const [methodArg = "", pathArg = ""] = m[1] === "request" ? args.slice(1) : args;
      const methods = readMethods(methodArg);
      const patterns = [...new Set(followPath(pathArg, src, constants))];
      if (methods && patterns.length) {
        for (const method of methods) for (const pattern of patterns) found.push({ method, pattern, at });
        continue;
      }
      const built = BUILT.find((b) => b.file === rel && b.path === pathArg && (!b.method || b.method === methodArg));
      if (!built) {
        errors.push(`${at}: cannot read ${m[1]}(${methodArg}, ${pathArg}); add it to BUILT in scripts/api-paths.mjs`);
        continue;
      }
      used.add(built);
      for (const [method, p] of built.calls ?? []) {
        if (!methods || methods.includes(method)) found.push({ method, pattern: p, at });
      }
    }
  }
  for (const b of BUILT) if (!used.has(b)) errors.push(`BUILT entry no longer used: ${b.file} ${b.path}`);
  found.sort((a, b) => a.pattern.localeCompare(b.pattern) || a.method.localeCompare(b.method));
  return { found, errors };
}

const segments = (p) => p.split("?")[0].split("/").filter(Boolean);

/** A concrete path or a route pattern ("*" for one segment) against a catalogue pattern. */
export function matches(pattern, other) {
  const a = segments(pattern);
  const b = segments(other);
  return a.length === b.length && a.every((s, i) => s === "*" || b[i] === "*" || s === b[i]);
}

function unique(found) {
  const seen = new Map();
  for (const f of found) {
    const key = `${f.method} ${f.pattern}`;
    if (!seen.has(key)) seen.set(key, { ...f, sites: [f.at] });
    else seen.get(key).sites.push(f.at);
  }
  return [...seen.values()];
}

function main(argv) {
  const { found, errors } = catalogue();
  const option = (name) => {
    const i = argv.indexOf(name);
    return i >= 0 ? argv[i + 1] : null;
  };
  if (!argv.includes("--check")) {
    for (const f of unique(found)) console.log(`${f.method} ${f.pattern}  ${f.sites.join(" ")}`);
    for (const e of errors) console.error(e);
    return errors.length ? 1 : 0;
  }
  const contractFile = option("--contract");
  const server = option("--server");
  const cases = JSON.parse(readFileSync(contractFile, "utf8")).cases.map((c) => c.args);
  let routes = null;
  if (server) {
    const listed = spawnSync(server, ["--list-routes"], { encoding: "utf8" });
    if (listed.status !== 0) {
      console.error(`${server} --list-routes failed: ${listed.stderr || listed.error}`);
      return 1;
    }
    routes = listed.stdout
      .split("\n")
      .map((l) => l.trim().split(/\s+/))
      .filter((l) => l.length === 2 && l[1].startsWith("/api/v1/"))
      .map(([method, p]) => ({ method, pattern: p.slice("/api/v1".length) }));
  }
  const paths = unique(found);
  // a case stands for the most specific pattern it matches: "/notices/unread" is not a case
  // of "/notices/*"
  const literals = (p) => segments(p).filter((s) => s !== "*").length;
  const caseOf = (c) =>
    paths
      .filter((f) => f.method === c.method && matches(f.pattern, c.path))
      .sort((a, b) => literals(b.pattern) - literals(a.pattern))[0];
  const covered = new Set(cases.map(caseOf));
  const noCase = [];
  const noRoute = [];
  for (const f of paths) {
    const label = `  ${f.method} ${f.pattern}  (${f.sites[0]})`;
    if (!covered.has(f)) noCase.push(label);
    if (routes && !routes.some((r) => r.method === f.method && matches(f.pattern, r.pattern))) noRoute.push(label);
  }
  const report = [
    ...errors,
    ...(noCase.length ? [`paths without an api_call contract case (${contractFile}):`, ...noCase] : []),
    ...(noRoute.length ? ["paths the demo server does not serve:", ...noRoute] : []),
  ];
  for (const l of report) console.error(l);
  return report.length ? 1 : 0;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) process.exitCode = main(process.argv.slice(2));
