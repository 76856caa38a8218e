import { describe, expect, it } from "vitest";
import { applyFormat, formatOfKey, type FormatKind } from "../../src/conversation/formatting";
import { scheduleRefusal } from "../../src/data/schedule";
import { slashCommandOf, unsentRest } from "../../src/conversation/compose";

/** Applies a format to a text whose selection is marked with [ and ]; answers it marked the same way. */
function run(marked: string, kind: FormatKind): string {
  const start = marked.indexOf("[");
  const end = marked.indexOf("]") - 1;
  const r = applyFormat(marked.replace("[", "").replace("]", ""), start, end, kind);
  return r.text.slice(0, r.start) + "[" + r.text.slice(r.start, r.end) + "]" + r.text.slice(r.end);
}

describe("formatting bar", () => {
  it.each([
    ["bold", "a [bc] d", "a **[bc]** d"],
    ["italic", "[x]", "_[x]_"],
    ["strike", "가[나]다", "가~~[나]~~다"],
    ["code", "run []", "run `[]`"],
    ["link", "see [docs]", "see [[docs]](https://)"],
    ["bullets", "one\nt[wo\nthr]ee", "one\n- t[wo\n- thr]ee"],
    ["quote", "[]", "> []"],
    ["checklist", "buy [milk]", "- [ ] buy [milk]"],
    ["codeBlock", "x [y] z", "x \n```\n[y]\n```\n z"],
    ["codeBlock", "[]", "```\n[]\n```\n"],
  ] as const)("%s: %j", (kind, input, want) => {
    expect(run(input, kind)).toBe(want);
  });

  it("inserts the table template on its own line and puts the caret after it", () => {
    const r = applyFormat("표:", 2, 2, "table");
    expect(r.text).toBe("표:\n| 항목 | 내용 |\n| --- | --- |\n| 예시 1 | 설명 1 |\n| 예시 2 | 설명 2 |\n");
    expect([r.start, r.end]).toEqual([r.text.length, r.text.length]);
  });

  it.each([
    [{ key: "b", ctrlKey: true }, "bold"],
    [{ key: "I", metaKey: true }, "italic"],
    [{ key: "X", ctrlKey: true, shiftKey: true }, "strike"],
    [{ key: "x", ctrlKey: true }, null],
    [{ key: "b" }, null],
    [{ key: "b", ctrlKey: true, altKey: true }, null],
  ])("shortcut %j", (e, want) => {
    expect(formatOfKey({ ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...e })).toBe(want);
  });
});

describe("scheduling the draft", () => {
  it.each([
    ["", false, "예약할 메시지를 입력하세요"],
    ["  \n", false, "예약할 메시지를 입력하세요"],
    ["내일 보자", true, "답장은 예약할 수 없습니다"],
    ["/remind 3시", false, "명령은 예약할 수 없습니다"],
    ["내일 보자", false, null],
  ])("%j (replying: %s)", (draft, replying, want) => {
    expect(scheduleRefusal(draft, replying)).toBe(want);
  });
});

describe("slash commands", () => {
  it.each([
    ["/poll 점심 메뉴", { name: "poll", text: "점심 메뉴" }],
    ["/todo", { name: "todo", text: "" }],
    ["/todo  여러 줄\n둘째 줄 ", { name: "todo", text: "여러 줄\n둘째 줄" }],
    ["/ 띄어 쓴 글", null],
    ["/usr/bin 경로", null],
    ["//주석", null],
    ["그냥 /poll", null],
  ])("%j", (text, want) => {
    expect(slashCommandOf(text)).toEqual(want);
  });
});

describe("the draft after a send", () => {
  it.each([
    ["unchanged", "안녕하세요", "안녕하세요", ""],
    ["typed on after it", "안녕하세요 다음 글", "안녕하세요", "다음 글"],
    ["a new line after it", "안녕하세요\n둘째 줄", "안녕하세요", "둘째 줄"],
    ["changed inside it", "안녕하세여 다음", "안녕하세요", "안녕하세여 다음"],
    ["emptied meanwhile", "", "안녕하세요", ""],
  ])("%s", (_n, draft, sent, want) => {
    expect(unsentRest(draft, sent)).toBe(want);
  });
});
