// Writes room.proto beside this script from the message tables of the npm package
// @livekit/protocol (the media client library's own definitions, through livekit-client):
// every message reachable from the roots below, with each field's number, name, kind, label
// and oneof exactly as the package's runtime tables list them. Nothing is typed by hand.
//
//   node protocol/media_protocol/gen-proto.mjs UI_DIR           writes room.proto
//   node protocol/media_protocol/gen-proto.mjs UI_DIR --check   exits 1 when room.proto differs
//
// UI_DIR is a folder whose node_modules holds the package (apps/desktop/ui once installed).
import { createRequire } from "node:module";
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, resolve } from "node:path";

const [uiDir, mode] = process.argv.slice(2);
if (!uiDir || (mode && mode !== "--check")) {
  console.error("usage: gen-proto.mjs UI_DIR [--check]");
  process.exit(2);
}
const require = createRequire(resolve(uiDir, "package.json"));
const lib = require("@livekit/protocol");
const version = JSON.parse(readFileSync(resolve(dirname(require.resolve("@livekit/protocol")), "../package.json"), "utf8")).version;

/** What the signalling connection carries, the data channel's packets and the join parameter. */
const ROOTS = ["SignalRequest", "SignalResponse", "DataPacket", "WrappedJoinRequest"];

/** The package's scalar numbers (protobuf's FieldDescriptorProto.Type) and their .proto names. */
const SCALARS = {
  1: "double", 2: "float", 3: "int64", 4: "uint64", 5: "int32", 6: "fixed64", 7: "fixed32", 8: "bool",
  9: "string", 12: "bytes", 13: "uint32", 15: "sfixed32", 16: "sfixed64", 17: "sint32", 18: "sint64",
};
const WELL_KNOWN = { "google.protobuf.Timestamp": "timestamp", "google.protobuf.Duration": "duration", "google.protobuf.Any": "any" };

const messageTypes = new Map();
for (const v of Object.values(lib))
  if (typeof v === "function" && v.typeName && v.fields) messageTypes.set(v.typeName, v);

const scalarName = (t) => {
  if (!SCALARS[t]) throw new Error(`unknown scalar kind ${t}`);
  return SCALARS[t];
};

// ---- what to write ---------------------------------------------------------------------------

const messages = new Map(); // typeName → message type
const enums = new Map(); // typeName → enum type
const imports = new Set();
const reach = (type) => {
  if (type.typeName.startsWith("google.protobuf.")) {
    if (!WELL_KNOWN[type.typeName]) throw new Error(`no import known for ${type.typeName}`);
    imports.add(`google/protobuf/${WELL_KNOWN[type.typeName]}.proto`);
    return;
  }
  if (messages.has(type.typeName)) return;
  messages.set(type.typeName, type);
  for (const f of type.fields.list()) {
    const [kind, T] = f.kind === "map" ? [f.V.kind, f.V.T] : [f.kind, f.T];
    if (kind === "message") reach(T);
    if (kind === "enum") enums.set(T.typeName, T);
  }
};
for (const root of ROOTS) {
  const type = messageTypes.get(`livekit.${root}`);
  if (!type) throw new Error(`the package has no ${root}`);
  reach(type);
}
// A nested type is written inside its parent, which is then written whole.
for (const name of [...messages.keys(), ...enums.keys()])
  for (let parent = name.slice(0, name.lastIndexOf(".")); messageTypes.has(parent); parent = parent.slice(0, parent.lastIndexOf(".")))
    reach(messageTypes.get(parent));

const parentOf = (name) => name.slice(0, name.lastIndexOf("."));
const shortName = (name) => name.slice(name.lastIndexOf(".") + 1);
const packages = new Set([...messages.keys(), ...enums.keys()].map((n) => { let p = parentOf(n); while (messageTypes.has(p)) p = parentOf(p); return p; }));
if (packages.size !== 1) throw new Error(`expected one package, found ${[...packages].join(", ")}`);
const [packageName] = packages;

// ---- writing ---------------------------------------------------------------------------------

/** protoc's own JSON name of a field: underscores dropped, the next letter in upper case. */
const defaultJsonName = (name) => name.replace(/_(.)/g, (_, c) => c.toUpperCase()).replace(/_/g, "");

const typeRef = (kind, T) => (kind === "scalar" ? scalarName(T) : `.${T.typeName}`);

function fieldLine(f) {
  let type;
  if (f.kind === "map") type = `map<${scalarName(f.K)}, ${typeRef(f.V.kind, f.V.T)}>`;
  else type = typeRef(f.kind, f.T);
  const label = f.repeated ? "repeated " : f.opt ? "optional " : "";
  const options = [];
  const numeric = f.kind === "enum" || (f.kind === "scalar" && f.T !== 9 && f.T !== 12);
  if (f.repeated && numeric && !f.packed) options.push("packed = false");
  if (f.jsonName !== defaultJsonName(f.name)) options.push(`json_name = "${f.jsonName}"`);
  return `${label}${type} ${f.name} = ${f.no}${options.length ? ` [${options.join(", ")}]` : ""};`;
}

function writeEnum(e, indent) {
  const pad = "  ".repeat(indent);
  const numbers = e.values.map((v) => v.no);
  const lines = [`${pad}enum ${shortName(e.typeName)} {`];
  if (new Set(numbers).size !== numbers.length) lines.push(`${pad}  option allow_alias = true;`);
  for (const v of e.values) lines.push(`${pad}  ${v.name} = ${v.no};`);
  lines.push(`${pad}}`);
  return lines;
}

const byName = (a, b) => (a < b ? -1 : a > b ? 1 : 0);
const childrenOf = (parent, table) => [...table.keys()].filter((n) => parentOf(n) === parent).sort(byName);

function writeMessage(type, indent) {
  const pad = "  ".repeat(indent);
  const lines = [`${pad}message ${shortName(type.typeName)} {`];
  for (const e of childrenOf(type.typeName, enums)) lines.push(...writeEnum(enums.get(e), indent + 1));
  for (const m of childrenOf(type.typeName, messages)) lines.push(...writeMessage(messages.get(m), indent + 1));
  const written = new Set();
  for (const f of type.fields.list()) {
    if (!f.oneof) {
      lines.push(`${pad}  ${fieldLine(f)}`);
      continue;
    }
    if (written.has(f.oneof.name)) continue;
    written.add(f.oneof.name);
    lines.push(`${pad}  oneof ${f.oneof.name} {`);
    for (const member of f.oneof.fields) lines.push(`${pad}    ${fieldLine(member)}`);
    lines.push(`${pad}  }`);
  }
  lines.push(`${pad}}`);
  return lines;
}

const out = [
  `// Generated by gen-proto.mjs from @livekit/protocol ${version}: do not edit, run the script again.`,
  `syntax = "proto3";`,
  ``,
  `package ${packageName};`,
  ``,
  ...[...imports].sort().map((i) => `import "${i}";`),
  ...(imports.size ? [""] : []),
  ...childrenOf(packageName, enums).flatMap((e) => writeEnum(enums.get(e), 0)),
  ...childrenOf(packageName, messages).flatMap((m) => writeMessage(messages.get(m), 0)),
  ``,
].join("\n");

const target = new URL("./room.proto", import.meta.url);
if (mode === "--check") {
  let current = "";
  try {
    current = readFileSync(target, "utf8");
  } catch {}
  if (current !== out) {
    console.error("room.proto differs from what the package's tables give: run gen-proto.mjs again");
    process.exit(1);
  }
  console.log(`room.proto matches @livekit/protocol ${version}`);
} else {
  writeFileSync(target, out);
}
