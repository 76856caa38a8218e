// The layer rule of the interface's lint: a sideways or upward import fails, an import of the
// folder itself or of a lower layer passes.
import fs from "node:fs";
import path from "node:path";
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";
import { FEATURES, LAYERS, layers } from "../../eslint.layers.js";

const UI = path.resolve(import.meta.dirname, "../..");
const SRC = path.join(UI, "src");
const lint = new ESLint({ cwd: UI, overrideConfigFile: true, overrideConfig: layers });

async function refusals(file: string, code: string): Promise<string[]> {
  const [result] = await lint.lintText(code, { filePath: path.join(UI, file) });
  return result!.messages.map((m) => `${m.ruleId ?? "parse"}: ${m.message}`);
}

const REFUSED: [string, string, string][] = [
  ["a feature importing another feature", "src/approval/probe.ts", 'import { OrgPanel } from "../people/OrgPanel";'],
  [
    "a feature's inner folder importing another feature",
    "src/approval/receipts/probe.ts",
    'import { OrgPanel } from "../../people/OrgPanel";',
  ],
  ["a feature importing the shell", "src/signin/probe.ts", 'import { enterApp } from "../shell/session";'],
  ["a type taken sideways", "src/preview/probe.ts", 'import type { Candidate } from "../conversation/autocomplete";'],
  ["a control importing a feature", "src/ui/probe.ts", 'import { grouped } from "../approval/receipts/total";'],
  ["a control importing the file viewers", "src/ui/probe.ts", 'import { PdfViewer } from "../preview";'],
  ["the store importing a control", "src/store/probe.ts", 'import { KIT } from "../ui/texts";'],
  ["the model importing the contract", "src/model/probe.ts", 'import { api } from "../contract/api";'],
  ["the contract importing the store", "src/contract/probe.ts", 'import { workspace } from "../store/workspace";'],
];

const PASSED: [string, string, string][] = [
  [
    "a feature importing its own folder and the layers below",
    "src/approval/receipts/probe.ts",
    'import { grouped } from "./total";\nimport { readForm } from "../model";\nimport { Dialog } from "../../ui/Dialog";\nimport { useStore } from "../../store/store";\nimport { api } from "../../contract/api";',
  ],
  ["a feature importing the file viewers", "src/notices/probe.ts", 'import { PdfViewer } from "../preview";'],
  ["the file viewers importing a control", "src/preview/probe.ts", 'import { Dialog } from "../ui/Dialog";'],
  ["a control importing the store", "src/ui/probe.ts", 'import { useStore } from "../store/store";'],
  ["the contract importing the model", "src/contract/probe.ts", 'import type { Channel } from "../model/types";'],
  ["the shell importing a feature", "src/shell/probe.ts", 'import { SignIn } from "../signin/SignIn";'],
];

describe("the layer rule", () => {
  it.each(REFUSED)("refuses %s", async (_name, file, code) => {
    const found = await refusals(file, code);
    expect(found).toHaveLength(1);
    expect(found[0]).toMatch(/^import\/no-restricted-paths: /);
  });
  it.each(PASSED)("lets %s through", async (_name, file, code) => {
    expect(await refusals(file, code)).toEqual([]);
  });
});

/** The folders of src/ each folder imports from, read from the import lines of its files. */
function folderImports(): Map<string, Set<string>> {
  const found = new Map<string, Set<string>>();
  for (const file of fs.readdirSync(SRC, { recursive: true, encoding: "utf8" })) {
    if (!/\.tsx?$/.test(file)) continue;
    const from = file.split(path.sep)[0]!;
    const code = fs.readFileSync(path.join(SRC, file), "utf8");
    for (const [, imported] of code.matchAll(/(?:from|import)\s*\(?\s*"(\.[^"]+)"/g)) {
      const to = path.relative(SRC, path.resolve(path.dirname(path.join(SRC, file)), imported!)).split(path.sep)[0]!;
      if (to !== from && !to.startsWith("..")) found.set(from, (found.get(from) ?? new Set()).add(to));
    }
  }
  return found;
}

describe("the interface's folders", () => {
  it("are each held to the rule, but the shell that composes them", () => {
    const folders = fs
      .readdirSync(SRC, { withFileTypes: true })
      .filter((d) => d.isDirectory())
      .map((d) => d.name);
    const held = new Set([...Object.keys(LAYERS), ...FEATURES]);
    expect(folders.filter((f) => !held.has(f))).toEqual(["shell"]);
  });
  it("never import each other", () => {
    const found = folderImports();
    const both = [...found].flatMap(([from, tos]) =>
      [...tos].filter((to) => from < to && found.get(to)?.has(from)).map((to) => `${from} <-> ${to}`),
    );
    expect(found.get("shell")?.size).toBeGreaterThan(0);
    expect(both).toEqual([]);
  });
});
