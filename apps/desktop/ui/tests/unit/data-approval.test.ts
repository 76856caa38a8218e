// The approval records are read from the server's answers by schemas that fill every missing or
// odd field with its fallback and skip the entries a list cannot use.
import { describe, expect, it } from "vitest";
import { readDocument, readDocuments, readField, readLine, readSettings } from "../../src/approval/model";
import { readBalances } from "../../src/approval/leave/rules";
import { NAME_TAKEN } from "../../src/data/approval";
import { changeText } from "../../src/data/query";

describe("approval records read leniently", () => {
  it.each([
    ["a field without a label is none", readField({ label: "  ", kind: "text" }), null],
    ["a field that is no object is none", readField("항목"), null],
    [
      "a select keeps its texts only, a text area is wide",
      [
        readField({ label: " 선택 ", kind: "select", options: ["가", 3, "나"] }),
        readField({ label: "내용", kind: "textarea" }),
      ],
      [
        { label: "선택", kind: "select", required: false, options: ["가", "나"], section: null, wide: false },
        { label: "내용", kind: "textarea", required: false, options: undefined, section: null, wide: true },
      ],
    ],
    [
      "a line of odd fields reads as empty lists",
      readLine({ id: "l1", name: 5, approvers: "김", executors: ["a", null], favorite: "yes" }),
      { id: "l1", name: "", approvers: [], executors: ["a"], recipients: [], favorite: false },
    ],
    [
      "an expense route needs its roles",
      [
        readSettings({ expense_route: { approvers: ["a"] } }).expense_route,
        readSettings({ expense_route: { roles: ["r"] } }).expense_route,
      ],
      [null, { roles: ["r"], approvers: [] }],
    ],
    [
      "settings that are no object read as none",
      readSettings([1, 2]),
      { forms: [], lines: [], leave_fields: {}, expense_route: null, receipt_ai: false },
    ],
  ])("%s", (_, got, expected) => {
    expect(got).toEqual(expected);
  });

  it("reads a document's odd fields as their fallbacks and leaves out history it does not know", () => {
    const d = readDocument({
      id: "d1",
      status: "lost",
      created_at: "2026-01-02",
      current_step: Number.NaN,
      answers: [{ label: "금액", value: "1000", kind: "odd", row: "2" }, "x"],
      history: [
        { actor: "a", action: "approve", at: "t1" },
        { actor: "b", action: "erase", at: "t2" },
      ],
      units: "3",
    });
    expect(d).toMatchObject({
      status: "pending",
      requester_name: "삭제된 사용자",
      department: "미배정",
      updated_at: "2026-01-02",
      current_step: 1,
      units: null,
      answers: [
        { label: "금액", value: "1000", row: 1, kind: undefined },
        { label: "", value: "", row: 1 },
      ],
      history: [{ actor: "a", action: "approve", at: "t1", comment: "" }],
    });
    expect(d.approver_roles).toBeUndefined();
  });

  it.each([
    ["entries without an id are skipped", [{ id: "" }, { title: "x" }, 4, { id: "d2", title: "보고" }], ["d2"]],
    ["an answer that is no list is none", { id: "d1" }, []],
  ])("documents: %s", (_, answer, ids) => {
    expect(readDocuments(answer).map((d) => d.id)).toEqual(ids);
  });

  it("reads balances that name their employee, with the deleted user's name and no empty dates", () => {
    const got = readBalances([
      { name: "무명" },
      { employee: "e1", name: "", hire_date: "", start: "2026-01-01", allowance: "30", used: 2, suggested: 30 },
    ]);
    expect(got).toEqual([
      {
        employee: "e1",
        name: "삭제된 사용자",
        hire_date: null,
        start: "2026-01-01",
        end: null,
        months: 0,
        allowance: 0,
        used: 2,
        reserved: 0,
        sick: 0,
        other: 0,
        suggested: 30,
      },
    ]);
  });
});

describe("a change's failure in the screen's words", () => {
  it.each([
    ["a taken name", new Error("form already exists"), NAME_TAKEN],
    ["any other failure as it is said", new Error("not allowed"), "not allowed"],
  ])("%s", (_, error, words) => {
    expect(changeText(error, NAME_TAKEN)).toBe(words);
  });
});
