import { describe, expect, it } from "vitest";
import { amountLine, koreanDate, koreanNumerals } from "../../src/approval/numerals";
import { groupSections, layoutOf, totalField } from "../../src/approval/layouts";
import {
  addToLine,
  copyName,
  evidenceError,
  fieldErrors,
  submissionRefusal,
  type Draft,
  type Person,
} from "../../src/approval/check";
import { readExclusions } from "../../src/approval/requests";
import { EXPENSE_FORM_ID, readForm, readSettings, type ApprovalForm, type FormField } from "../../src/approval/model";

describe("Korean numerals", () => {
  it.each([
    [7_000_000, "칠백만"],
    [10_000, "일만"],
    [1_234_567, "백이십삼만사천오백육십칠"],
    [0, ""],
    [-5, ""],
    [1, "일"],
    [10, "십"],
    [1_0000_0001, "일억일"],
    [2_0000_0000_0000, "이조"],
    [1111, "천백십일"],
    [5.5, ""],
  ])("%d → %j", (n, text) => {
    expect(koreanNumerals(n)).toBe(text);
  });

  it("writes the voucher line and dates", () => {
    expect(amountLine(7_000_000)).toBe("일금 칠백만 원정　(￦ 7,000,000)");
    expect(koreanDate("2026-03-01")).toBe("2026년 3월 1일");
    expect(koreanDate(null)).toBe("—");
  });
});

const field = (label: string, over: Partial<FormField> = {}): FormField => ({
  label,
  kind: "text",
  required: false,
  ...over,
});
const form = (over: Partial<ApprovalForm> = {}): ApprovalForm =>
  readForm({ id: "f0000000-0000-4000-8000-000000000001", name: "기안문", kind: "general", ...over });

describe("sheet sections", () => {
  it("puts listed fields into the layout's sections and the rest after them", () => {
    const fields = [
      field("기대 효과"),
      field("메모"),
      field("수신"),
      field("담당", { section: "담당자" }),
      field("발신 명의"),
    ];
    const sections = groupSections(fields, layoutOf(form({ original_number: 1 })));
    expect(sections.map((s) => [s.title, s.fields.map((f) => f.label)])).toEqual([
      ["수신 및 발신", ["수신", "발신 명의"]],
      ["사업 계획", ["기대 효과"]],
      ["추가 항목", ["메모"]],
      ["담당자", ["담당"]],
    ]);
  });

  it("without a layout, unsectioned fields go to 상세 항목", () => {
    const sections = groupSections([field("a"), field("b", { section: "S" }), field("c")], layoutOf(form()));
    expect(sections.map((s) => [s.title, s.fields.map((f) => f.label)])).toEqual([
      ["상세 항목", ["a", "c"]],
      ["S", ["b"]],
    ]);
  });

  it("picks layouts by template number, leave kind or the expense form", () => {
    expect(layoutOf(form({ original_number: 7 })).item).toBe("물품");
    expect(layoutOf(form({ kind: "leave" }), "sick").sheetTitle).toBe("병가 신청서");
    expect(layoutOf(form({ kind: "leave" }), "annual").body).toBe("신청 사유 및 인계 사항");
    expect(layoutOf(form({ id: EXPENSE_FORM_ID })).body).toBe("적요");
    expect(layoutOf(form({ original_number: 99 })).body).toBe("내용");
  });

  it.each([
    [{ id: EXPENSE_FORM_ID }, "총액(원)"],
    [{ name: "지출 결의서", fields: [{ label: "합계 금액 (원)", kind: "number" }] }, "합계 금액 (원)"],
    [
      {
        name: "지출결의",
        fields: [
          { label: "금액", kind: "text" },
          { label: "총액", kind: "number" },
        ],
      },
      "총액",
    ],
    [{ name: "출장 보고", fields: [{ label: "총액", kind: "number" }] }, null],
  ])("total field of %j", (over, label) => {
    expect(totalField(form(over as never))).toBe(label);
  });
});

describe("draft checks", () => {
  const me = "me";
  const people = new Map<string, Person>(
    ["me", "a", "b", "c", "off", "bot"].map((id) => [id, { id, disabled: id === "off", bot: id === "bot" }]),
  );
  const base = (over: Partial<Draft> = {}): Draft => ({
    form: form({ fields: [field("목적", { required: true })] }),
    title: "제목",
    body: "본문",
    line: { approvers: ["a"], executors: [], recipients: [] },
    rows: [{ 목적: "회의" }],
    totalLabel: null,
    routeRoles: 0,
    receipts: null,
    evidence: { required: false, error: null, present: false },
    leave: null,
    ...over,
  });

  it.each([
    ["a sound draft", {}, null],
    ["an empty title", { title: "  " }, "제목을 입력하세요."],
    [
      "the user as approver",
      { line: { approvers: ["me"], executors: [], recipients: [] } },
      "지정할 수 없는 직원이 포함되어 있습니다. 결재선을 확인하세요.",
    ],
    [
      "the user as recipient",
      { line: { approvers: ["a"], executors: [], recipients: ["me"] } },
      "지정할 수 없는 직원이 포함되어 있습니다. 결재선을 확인하세요.",
    ],
    ["the user as executor", { line: { approvers: ["a"], executors: ["me"], recipients: [] } }, null],
    [
      "a disabled approver",
      { line: { approvers: ["off"], executors: [], recipients: [] } },
      "지정할 수 없는 직원이 포함되어 있습니다. 결재선을 확인하세요.",
    ],
    [
      "a bot",
      { line: { approvers: ["a"], executors: ["bot"], recipients: [] } },
      "지정할 수 없는 직원이 포함되어 있습니다. 결재선을 확인하세요.",
    ],
    ["no approver", { line: { approvers: [], executors: [], recipients: [] } }, "결재자를 지정하세요."],
    ["fewer approvers than route roles", { routeRoles: 2 }, "결재자를 모두 지정하세요."],
    ["a missing required field", { rows: [{ 목적: " " }] }, "목적을(를) 입력하세요."],
    ["incomplete receipts", { receipts: { loading: false, complete: false } }, "영수증 금액을 확인하세요."],
    ["a zero total", { totalLabel: "목적", rows: [{ 목적: "0" }] }, "총액은 1원 이상의 정수로 입력하세요."],
    [
      "a missing required evidence",
      { evidence: { required: true, error: null, present: false } },
      "증빙 파일을 첨부하세요",
    ],
    ["a leave deficit", { leave: { previewReady: true, deficit: true } }, "휴가 일수를 확인하세요."],
    ["a leave without preview", { leave: { previewReady: false, deficit: false } }, "휴가 일수를 확인하세요."],
  ])("%s", (_, over, out) => {
    expect(submissionRefusal(base(over), me, people)).toBe(out);
  });

  it("21 approvers are refused", () => {
    const many = Array.from({ length: 21 }, (_, i) => `p${i}`);
    const all = new Map(many.map((id) => [id, { id, disabled: false, bot: false }]));
    expect(submissionRefusal(base({ line: { approvers: many, executors: [], recipients: [] } }), me, all)).toBe(
      "역할별로 최대 20명까지 지정할 수 있습니다.",
    );
    const twenty = { approvers: many.slice(0, 20), executors: [], recipients: [] };
    expect(addToLine(twenty, "approvers", ["p20"], { me })).toEqual({
      error: "역할별로 최대 20명까지 지정할 수 있습니다.",
    });
  });

  it("the line designer moves people between roles and refuses the fixed line and the user", () => {
    const line = { approvers: ["a", "b"], executors: [], recipients: ["c"] };
    expect(addToLine(line, "executors", ["b", "c"], { me })).toEqual({
      line: { approvers: ["a"], executors: ["b", "c"], recipients: [] },
    });
    expect(addToLine(line, "approvers", ["c"], { me, at: 0 })).toEqual({
      line: { approvers: ["c", "a", "b"], executors: [], recipients: [] },
    });
    expect(addToLine(line, "approvers", ["c"], { me, fixed: true })).toEqual({
      error: "고정 결재자는 변경할 수 없습니다.",
    });
    expect(addToLine(line, "recipients", ["me"], { me })).toEqual({ error: "본인은 시행자로만 지정할 수 있습니다." });
    expect(addToLine(line, "executors", ["me"], { me })).toEqual({
      line: { approvers: ["a", "b"], executors: ["me"], recipients: ["c"] },
    });
  });

  it.each([
    [{ name: "a.PDF", size: 4_194_304 }, null],
    [{ name: "a.pdf", size: 4_194_305 }, "4MB 이하의 파일로 교체하세요."],
    [{ name: "a.jpeg", size: 1 }, null],
    [{ name: "a.png", size: 0 }, "빈 파일입니다. 다른 파일을 선택하세요."],
    [{ name: "a.gif", size: 10 }, "PDF, PNG, JPG 파일만 첨부할 수 있습니다."],
  ])("evidence %j", (file, out) => {
    expect(evidenceError(file)).toBe(out);
  });
});

describe("form editor checks", () => {
  it("a copy is named by 56 characters and 복사본", () => {
    expect(copyName("가".repeat(70))).toBe("가".repeat(56) + " 복사본");
    expect(copyName("지출결의서")).toBe("지출결의서 복사본");
  });

  it.each([
    [[{ label: "", kind: "text" }], ["항목 이름을 입력하세요."]],
    [
      [
        { label: "a", kind: "text" },
        { label: " a ", kind: "date" },
      ],
      [null, "항목 이름이 중복됩니다."],
    ],
    [
      [{ label: "s", kind: "select", options: ["하나"] }],
      ["서로 다른 선택지를 2~30개 입력하세요. 항목당 최대 80자입니다."],
    ],
    [
      [{ label: "s", kind: "select", options: Array.from({ length: 31 }, (_, i) => `o${i}`) }],
      ["서로 다른 선택지를 2~30개 입력하세요. 항목당 최대 80자입니다."],
    ],
    [
      [{ label: "s", kind: "select", options: ["같음", "같음"] }],
      ["서로 다른 선택지를 2~30개 입력하세요. 항목당 최대 80자입니다."],
    ],
    [[{ label: "s", kind: "select", options: ["예", " ", "아니오"] }], [null]],
  ])("fields %j", (fields, errors) => {
    expect(fieldErrors(fields as never)).toEqual(errors);
  });
});

describe("lenient reading", () => {
  it("skips entries without an id and fills fallbacks", () => {
    const s = readSettings({
      forms: [{ name: "x" }, { id: "f1", name: "기안", fields: [{ label: "" }, { label: "항목", kind: "odd" }] }],
      lines: [{ id: "" }],
    });
    expect(s.forms.map((f) => f.id)).toEqual(["f1"]);
    expect(s.forms[0]!.fields).toEqual([
      { label: "항목", kind: "text", required: false, options: undefined, section: null, wide: false },
    ]);
    expect(s.lines).toEqual([]);
  });
});

describe("a document's exclusions", () => {
  const none = { weekends: 0, holidays: {} };
  it.each([
    [
      "a well-formed record",
      { weekends: 2, holidays: { "2027-02-08": "설날" } },
      { weekends: 2, holidays: { "2027-02-08": "설날" } },
    ],
    ["no holidays", { weekends: 1, holidays: null }, { weekends: 1, holidays: {} }],
    ["holidays sent as a list", { weekends: 1, holidays: ["설날"] }, none],
    ["the whole record a list", [2, { "2027-02-08": "설날" }], none],
    ["a count that is not a number", { weekends: "two", holidays: {} }, none],
    ["nothing at all", undefined, none],
  ])("%s", (_name, value, expected) => {
    expect(readExclusions(value)).toEqual(expected);
  });
});
