// The texts rule of the interface's lint: Korean in a string, a template or a JSX text outside
// the texts modules fails; the texts modules, comments and the excepted files pass.
import fs from "node:fs";
import path from "node:path";
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";
import tseslint from "typescript-eslint";
import { DOCUMENT_DATA, texts } from "../../eslint.texts.js";

const UI = path.resolve(import.meta.dirname, "../..");
// every file is read, so that one the rule leaves alone reports nothing rather than "ignored"
const everyFile = { files: ["src/**/*.{ts,tsx}"], languageOptions: { parser: tseslint.parser } };
const lint = new ESLint({ cwd: UI, overrideConfigFile: true, overrideConfig: [everyFile, ...texts] });

async function refusals(file: string, code: string): Promise<string[]> {
  const [result] = await lint.lintText(code, { filePath: path.join(UI, file) });
  return result!.messages.map((m) => `${m.ruleId ?? "parse"}: ${m.message}`);
}

const REFUSED: [string, string, string][] = [
  ["a string in the model", "src/model/probe.ts", 'export const LABEL = "관리자";'],
  ["a string with other words around it", "src/store/probe.ts", 'export const NOTE = "P2P 파일 (beta)";'],
  ["a template", "src/ui/probe.ts", "export const ago = (n: number) => `${n}분 전`;"],
  [
    "a template whose Korean follows a value",
    "src/data/probe.ts",
    "export const f = (a: string) => `${a} · 미리보기`;",
  ],
  ["a string written with escapes", "src/contract/probe.ts", 'export const WORD = "\\uAC00";'],
  ["compatibility jamo", "src/model/probe.ts", 'export const LAUGH = "ㅋㅋ";'],
  ["a JSX text", "src/conversation/Probe.tsx", "export const P = () => <p>메시지</p>;"],
  ["a JSX attribute", "src/admin/Probe.tsx", 'export const P = () => <input placeholder="이름" />;'],
  ["a type's literal", "src/model/probe.ts", 'export type Kind = "팀" | "unit";'],
  ["a file named like a texts module in part", "src/model/textsOf.ts", 'export const A = "가";'],
];

const PASSED: [string, string, string][] = [
  ["a folder's texts module", "src/model/texts.ts", 'export const LABEL = "관리자";'],
  ["a texts module of an inner folder", "src/approval/leave/texts.ts", 'export const A = "연차";'],
  ["a screen's own texts module", "src/work/calendarTexts.ts", "export const f = (n: number) => `${n}일`;"],
  ["Korean in a comment", "src/model/probe.ts", '// "와" after a vowel\nexport const A = "and";'],
  ["text without Korean", "src/ui/probe.ts", 'export const A = "Ctrl+K · 日本語 · café";'],
  ["a document's field data", "src/approval/layouts.ts", 'export const FIELD = "기안일";'],
  [
    "data marked on its line",
    "src/conversation/probe.ts",
    '// eslint-disable-next-line texts/in-texts-module -- the consonants a name is matched by\nconst I = "ㄱㄴ";\nexport { I };',
  ],
];

describe("the texts rule", () => {
  it.each(REFUSED)("refuses %s", async (_name, file, code) => {
    const found = await refusals(file, code);
    expect(found).toHaveLength(1);
    expect(found[0]).toMatch(/^texts\/in-texts-module: .*texts module/);
  });
  it.each(PASSED)("lets %s through", async (_name, file, code) => {
    expect(await refusals(file, code)).toEqual([]);
  });
});

// the rule as it reads a file nobody excepted
const unexcepted = new ESLint({
  cwd: UI,
  overrideConfigFile: true,
  overrideConfig: [everyFile, ...texts.map((c) => ({ ...c, ignores: [] }))],
});

describe("the texts rule's exceptions", () => {
  it.each(DOCUMENT_DATA)("%s still holds Korean the rule would refuse", async (file) => {
    const full = path.join(UI, file);
    expect(fs.existsSync(full), `${file} is gone: take it off the list`).toBe(true);
    const [result] = await unexcepted.lintText(fs.readFileSync(full, "utf8"), { filePath: full });
    const found = result!.messages.filter((m) => m.ruleId === "texts/in-texts-module");
    expect(found.length, `${file} has no Korean left: take it off the list`).toBeGreaterThan(0);
  });
});
