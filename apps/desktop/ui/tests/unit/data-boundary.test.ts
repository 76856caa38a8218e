// The data rule of the interface's lint: a component of a folder that loads through src/data
// may not import the passthrough request; its data module and other folders may.
import path from "node:path";
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";
import tseslint from "typescript-eslint";
import { dataBoundary } from "../../eslint.layers.js";

const UI = path.resolve(import.meta.dirname, "../..");
// every file is read, so that one the rule leaves alone reports nothing rather than "ignored"
const everyFile = { files: ["src/**/*.{ts,tsx}"], languageOptions: { parser: tseslint.parser } };
const lint = new ESLint({ cwd: UI, overrideConfigFile: true, overrideConfig: [everyFile, ...dataBoundary] });

async function refusals(file: string, code: string): Promise<string[]> {
  const [result] = await lint.lintText(code, { filePath: path.join(UI, file) });
  return result!.messages.map((m) => `${m.ruleId ?? "parse"}: ${m.message}`);
}

const REQUEST = 'import { api } from "../contract/api";';

describe("the data rule", () => {
  it.each([
    ["an approval screen", "src/approval/Probe.tsx", REQUEST],
    ["an administration screen", "src/admin/Probe.tsx", REQUEST],
    ["a screen in an inner folder", "src/approval/leave/Probe.tsx", 'import { api } from "../../contract/api";'],
    [
      "an assistant screen, with other names beside it",
      "src/assistant/Probe.tsx",
      'import { api, path } from "../contract/api";',
    ],
  ])("refuses the request in %s", async (_name, file, code) => {
    const found = await refusals(file, code);
    expect(found).toHaveLength(1);
    expect(found[0]).toMatch(/^no-restricted-imports: .*src\/data/);
  });

  it.each([
    ["a path helper in a screen", "src/approval/Probe.tsx", 'import { path } from "../contract/api";'],
    ["a data module", "src/data/probe.ts", REQUEST],
    ["a non-component module of the folder", "src/approval/probe.ts", REQUEST],
    ["a screen of a folder not yet converted", "src/officetext/Probe.tsx", REQUEST],
  ])("lets %s through", async (_name, file, code) => {
    expect(await refusals(file, code)).toEqual([]);
  });
});
