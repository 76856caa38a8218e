import { describe, expect, it } from "vitest";
import { insertWord } from "../../src/conversation/autocomplete";
import { matchCommands, optionsGuide, roomCommands, slashAt, type CommandOption } from "../../src/conversation/slash";
import { combine } from "../../src/model/permissions";
import type { SlashCommand } from "../../src/model/types";

const GEN = "0190a1b2-1000-4000-8000-0000000000c1";
const OTHER = "0190a1b2-1000-4000-8000-0000000000c2";
const BOT = "0190a1b2-1000-4000-8000-0000000000b1";

const cmd = (command: string, description: string, extra: Partial<SlashCommand> = {}): SlashCommand => ({
  command,
  description,
  usage_hint: null,
  bot_id: null,
  options: [],
  channel_ids: [],
  ...extra,
});
const opt = (type: string, name: string, extra: Partial<CommandOption> = {}): CommandOption => ({
  type,
  name,
  description: "",
  required: false,
  choices: [],
  options: [],
  ...extra,
});

describe("the commands a room offers", () => {
  const all = [
    cmd("poll", "투표 만들기"),
    cmd("/deploy", "스테이징에 배포", { bot_id: BOT }),
    cmd("/here", "이 채널 전용", { channel_ids: [GEN] }),
    cmd("/there", "다른 채널 전용", { channel_ids: [OTHER] }),
  ];
  it.each([
    ["without USE_APPS", 0n, ["poll", "/here"]],
    ["with USE_APPS", combine("USE_APPS"), ["poll", "/deploy", "/here"]],
  ])("%s", (_, perms, want) => {
    expect(roomCommands(all, GEN, perms).map((c) => c.command)).toEqual(want);
  });
});

describe("matching what was typed after the slash", () => {
  const all = [
    cmd("poll", "투표 만들기"),
    cmd("/deploy", "스테이징에 배포"),
    cmd("todo", "할 일 추가 (deploy 체크리스트)"),
    cmd("/Dice", "주사위"),
  ];
  it.each([
    ["", ["poll", "/deploy", "todo", "/Dice"]],
    ["d", ["/deploy", "/Dice", "todo"]],
    ["DE", ["/deploy", "todo"]],
    ["투표", ["poll"]],
    ["xyz", []],
  ])("/%s", (typed, want) => {
    expect(matchCommands(all, typed).map((c) => c.command)).toEqual(want);
  });
  it("lists at most eight", () => {
    const many = Array.from({ length: 12 }, (_, i) => cmd(`c${i}`, ""));
    expect(matchCommands(many, "c")).toHaveLength(8);
  });
});

describe("where the caret stands", () => {
  it.each([
    ["/po", 3, { kind: "name", typed: "po" }],
    ["/", 1, { kind: "name", typed: "" }],
    ["/po rest", 3, { kind: "name", typed: "po" }],
    ["/poll ", 6, { kind: "options", name: "poll", rest: "" }],
    ["/deploy prod main", 17, { kind: "options", name: "deploy", rest: "prod main" }],
    ["/deploy prod main", 12, { kind: "options", name: "deploy", rest: "prod" }],
    ["/poll", 2, null],
    ["/ x", 3, null],
    ["hello /poll", 11, null],
  ])("%j at %i", (text, caret, want) => {
    expect(slashAt(text, caret)).toEqual(want);
  });
});

describe("the options guide", () => {
  const deploy = cmd("/deploy", "배포", {
    options: [
      opt("string", "env", {
        description: "배포 환경",
        required: true,
        choices: [
          { name: "운영", value: "prod" },
          { name: "스테이징", value: "staging" },
        ],
      }),
      opt("integer", "count"),
      opt("boolean", "dry", { description: "시험 실행" }),
    ],
  });
  const admin = cmd("/admin", "관리", {
    options: [
      opt("subcommand", "ban", { description: "내보내기", options: [opt("user", "who", { required: true })] }),
      opt("subcommand", "topic", { options: [opt("channel", "where")] }),
    ],
  });
  const guide = (c: SlashCommand, rest: string) => {
    const g = optionsGuide(c, rest);
    return g && { hint: g.hint, items: g.items.map((i) => i.insert), replaces: g.replaces };
  };

  it.each([
    ["the first option, with its choices", deploy, "", "필수 · env — 배포 환경", ["prod", "staging"], 0],
    ["choices by value", deploy, "st", "필수 · env — 배포 환경", ["staging"], 2],
    ["choices by name", deploy, "운", "필수 · env — 배포 환경", ["prod"], 1],
    ["the next positional one, its type without choices", deploy, "prod ", "선택 · count (정수)", [], 0],
    ["a named option wherever it stands", deploy, "dry:", "선택 · dry — 시험 실행 (예/아니오)", [], 4],
    ["a named option's choices keep its name", deploy, "count=3 env=s", "필수 · env — 배포 환경", ["env=staging"], 5],
    [
      "a named one leaves the positional ones free",
      deploy,
      "dry=yes ",
      "필수 · env — 배포 환경",
      ["prod", "staging"],
      0,
    ],
    ["subcommands while the first word is typed", admin, "b", null, ["ban"], 1],
    ["a subcommand's own options", admin, "ban ", "필수 · who (@사용자)", [], 0],
    ["an unknown subcommand", admin, "kick ", "하위 명령: ban, topic", [], 0],
    ["a first word that matches no subcommand", admin, "x", "하위 명령: ban, topic", [], 1],
  ])("%s", (_, c, rest, hint, items, replaces) => {
    expect(guide(c, rest)).toEqual({ hint, items, replaces });
  });

  it("ends once every option has a value", () => {
    expect(optionsGuide(deploy, "prod 3 yes ")).toBeNull();
  });

  it("shows the usage of a command without options, and nothing without one", () => {
    expect(guide(cmd("/todo", "할 일", { usage_hint: "[내용]" }), "")).toEqual({
      hint: "사용법: [내용]",
      items: [],
      replaces: 0,
    });
    expect(optionsGuide(cmd("poll", "투표"), "")).toBeNull();
  });

  it("reads the options the server sent, leaving out broken records", () => {
    const raw = cmd("/x", "", {
      options: [
        { type: "string", name: "a", choices: [{ name: "가" }, { name: "나", value: "b" }] },
        null,
        { type: "string" },
      ],
    });
    expect(optionsGuide(raw, "")).toEqual({
      hint: "선택 · a",
      items: [{ label: "나", detail: "b", insert: "b" }],
      replaces: 0,
    });
  });
});

describe("inserting the chosen word", () => {
  it.each([
    ["/de", 3, 3, "/deploy", "/deploy ", 8],
    ["/de rest", 3, 3, "/deploy", "/deploy rest", 7],
    ["/deploy st", 10, 2, "staging", "/deploy staging ", 16],
  ])("%j", (text, caret, replaces, inserted, want, at) => {
    expect(insertWord(text, caret, replaces, inserted)).toEqual({ text: want, caret: at });
  });
});
