import { describe, expect, it } from "vitest";
import {
  adminTabs,
  clampNumber,
  colorToWire,
  editablePermissions,
  openingTab,
  permissionLocked,
  reviewGrant,
} from "../../src/model/gates";
import { normaliseHireDate } from "../../src/model/hireDate";
import {
  checkEmployment,
  employmentAction,
  employmentBody,
  employmentChoices,
  employmentState,
} from "../../src/admin/employment";
import { treeRows, unitDrop, zoneAt } from "../../src/admin/orgTree";
import { commandName, commandsPayload, parseChoices, requiredFirst, type EditArg } from "../../src/admin/commands";
import { bulkChanges, cellError, paste, saveRefusal, type BulkRow } from "../../src/admin/bulk";
import { combine, flag } from "../../src/model/permissions";

describe("administration gates", () => {
  it.each([
    [["ADMINISTRATOR"], ["members", "roles", "groups", "org", "bots", "scm", "reports", "server"]],
    [["MANAGE_USERS"], ["members"]],
    [["MANAGE_ROLES"], ["members", "roles"]],
    [
      ["CREATE_APPS", "MANAGE_SERVER"],
      ["bots", "server"],
    ],
    [
      ["MANAGE_ORG", "MANAGE_GROUPS"],
      ["groups", "org"],
    ],
    [["SEND_MESSAGES", "MANAGE_LEAVE"], []],
  ])("%j opens %j", (names, tabs) => {
    expect(adminTabs(combine(...names))).toEqual(tabs);
  });

  it("opens the requested tab only when it is permitted", () => {
    const set = combine("MANAGE_ORG", "MANAGE_SERVER");
    expect(openingTab(set, "server")).toBe("server");
    expect(openingTab(set, "roles")).toBe("org");
    expect(openingTab(0n)).toBeNull();
  });

  it("a non-administrator cannot tick ADMINISTRATOR or what he lacks", () => {
    const editor = combine("MANAGE_ROLES", "SEND_MESSAGES");
    expect(permissionLocked(editor, "ADMINISTRATOR")).toBe(true);
    expect(permissionLocked(editor, "MANAGE_LEAVE")).toBe(true);
    expect(permissionLocked(editor, "SEND_MESSAGES")).toBe(false);
    expect(permissionLocked(flag("ADMINISTRATOR"), "MANAGE_LEAVE")).toBe(false);
    expect(permissionLocked(flag("ADMINISTRATOR"), "ADMINISTRATOR")).toBe(false);
  });

  it("approval permissions are offered only while approvals are enabled", () => {
    const names = (on: boolean) => editablePermissions(on).map((p) => p.name);
    expect(names(false)).not.toContain("MANAGE_LEAVE");
    expect(names(false)).not.toContain("MANAGE_APPROVAL_FORMS");
    expect(names(true)).toEqual(expect.arrayContaining(["MANAGE_LEAVE", "MANAGE_APPROVAL_FORMS"]));
  });

  it("a review grants what was requested and the reviewer holds", () => {
    const requested = combine("SEND_MESSAGES", "MANAGE_CHANNELS", "VIEW_CHANNEL");
    expect(reviewGrant(requested, combine("MANAGE_APPS", "SEND_MESSAGES", "VIEW_CHANNEL", "ATTACH_FILES"))).toBe(
      combine("SEND_MESSAGES", "VIEW_CHANNEL"),
    );
    expect(reviewGrant(requested, flag("ADMINISTRATOR"))).toBe(requested);
  });

  it.each([
    ["#3b82f6", 3900150],
    ["#000000", 0],
    ["FFFFFF", 16777215],
    ["#3b82f", null],
    ["red", null],
  ])("colour %s is sent as %s", (hex, wire) => {
    expect(colorToWire(hex)).toBe(wire);
  });

  it.each([
    ["0", 1, 500, 1],
    ["600", 1, 500, 500],
    ["7.9", 1, 500, 7],
    ["", 0, undefined, 0],
    ["5000000", 0, undefined, 1_000_000],
    ["-3", 0, undefined, 0],
  ])("relay input %j in [%d, %s] is stored as %d", (text, min, max, out) => {
    expect(clampNumber(text, min, max)).toBe(out);
  });
});

describe("hire dates", () => {
  it.each([
    ["20240301", "2024-03-01"],
    ["2024-3-1", "2024-03-01"],
    ["2024. 3. 1.", "2024-03-01"],
    ["2024/03/01", "2024-03-01"],
    ["2024 - 03 - 01", "2024-03-01"],
    ["20240229", "2024-02-29"],
    ["20230229", null],
    ["2024-13-01", null],
    ["18991231", null],
    ["22001231", "2200-12-31"],
    ["22010101", null],
    ["2024-03/01", null],
    ["2024031", null],
    ["", null],
  ])("%j → %j", (text, out) => {
    expect(normaliseHireDate(text)).toBe(out);
  });
});

describe("employment", () => {
  const active = { id: "u1", hire_date: "2020-01-01", resignation_date: null, is_disabled: false };
  const resigned = { ...active, resignation_date: "2025-06-30" };
  const today = "2026-01-10";

  it("states and choices follow the record", () => {
    expect(employmentState(active)).toBe("재직");
    expect(employmentState({ ...active, is_disabled: true })).toBe("계정 정지");
    expect(employmentState({ ...resigned, is_disabled: true })).toBe("퇴사");
    expect(employmentChoices(active).map((c) => c.label)).toEqual(["재직", "계정 정지", "퇴사"]);
    expect(employmentChoices(resigned).map((c) => c.label)).toEqual(["퇴사 취소 (재직)", "퇴사", "재입사"]);
    expect(employmentAction(resigned, "active")).toBe("퇴사 취소");
    expect(employmentAction({ ...active, is_disabled: true }, "active")).toBe("계정 활성화");
    expect(employmentAction(active, "active")).toBe("인사정보 저장");
  });

  it.each([
    ["2025-06-30", "재입사일은 이전 퇴사일 다음 날부터 오늘까지 입력하세요."],
    ["2025-07-01", null],
    ["2026-01-10", null],
    ["2026-01-11", "재입사일은 이전 퇴사일 다음 날부터 오늘까지 입력하세요."],
  ])("rehire on %s", (hire, out) => {
    expect(checkEmployment(resigned, "rehired", { hire, resignation: "" }, today)).toBe(out);
  });

  it.each([
    ["2020-01-01", null],
    ["2019-12-31", "퇴사일은 입사일 당일부터 오늘까지 입력하세요."],
    ["2026-01-11", "퇴사일은 입사일 당일부터 오늘까지 입력하세요."],
  ])("resignation on %s", (resignation, out) => {
    expect(checkEmployment(active, "resigned", { hire: "2020-01-01", resignation }, today)).toBe(out);
  });

  it("the PUT carries previous, next and rehire", () => {
    expect(employmentBody(active, "resigned", { hire: "2020-01-01", resignation: "2026-01-09" })).toEqual({
      previous: active,
      next: { id: "u1", hire_date: "2020-01-01", resignation_date: "2026-01-09", is_disabled: true },
      rehire: false,
    });
    expect(employmentBody(resigned, "rehired", { hire: "2026-01-02", resignation: "" })).toEqual({
      previous: resigned,
      next: { id: "u1", hire_date: "2026-01-02", is_disabled: false },
      rehire: true,
    });
  });
});

describe("bulk sheet", () => {
  const row = (id: string, placed = false, over: Partial<BulkRow> = {}): BulkRow => ({
    id,
    username: id,
    placed,
    resignation: null,
    current: { job_grade: "사원", hire_date: "", title: "", phone: "", mobile: "", display_name: id, department: "" },
    edits: {},
    ...over,
  });

  it("pastes a block from the focused cell; empty cells keep the value", () => {
    const rows = [row("a"), row("b"), row("c")];
    const out = paste(rows, { row: 1, col: 0 }, "대리\t20240301\n\t2024.3.2\n");
    expect("rows" in out && out.rows.map((r) => r.edits)).toEqual([
      {},
      { job_grade: "대리", hire_date: "20240301" },
      { hire_date: "2024.3.2" },
    ]);
    expect(bulkChanges("rows" in out ? out.rows : [])).toEqual([
      { id: "b", job_grade: { previous: "사원", value: "대리" }, hire_date: { previous: "", value: "2024-03-01" } },
      { id: "c", hire_date: { previous: "", value: "2024-03-02" } },
    ]);
  });

  it.each([
    [{ row: 2, col: 0 }, "x\ny", "표 범위를 벗어나 붙여넣지 않았습니다. 시작 셀과 행·열 수를 확인하세요."],
    [{ row: 0, col: 6 }, "a\tb", "표 범위를 벗어나 붙여넣지 않았습니다. 시작 셀과 행·열 수를 확인하세요."],
    [{ row: 0, col: 6 }, "개발팀", "@a 부서는 조직도에서만 변경할 수 있어 붙여넣지 않았습니다."],
  ])("refuses a paste at %j", (at, text, error) => {
    expect(paste([row("a", true), row("b"), row("c")], at, text)).toEqual({ error });
  });

  it.each([
    ["hire_date", "2024-02-30", "@a 입사일을 확인하세요. 예) 20240301"],
    ["hire_date", "2026-01-01", "@a 입사일이 퇴사일보다 늦습니다."],
    ["job_grade", "가".repeat(41), "@a 직급은 줄바꿈 없이 40자까지 입력하세요."],
    ["job_grade", "대\n리", "@a 직급은 줄바꿈 없이 40자까지 입력하세요."],
    ["job_grade", "😀".repeat(40), null],
    ["title", "팀장", null],
  ] as const)("cell %s = %j", (field, value, error) => {
    const r = row("a", false, { resignation: "2025-12-31", edits: { [field]: value } });
    expect(cellError(r, field)).toBe(error);
  });

  it("saves only between one and 500 changed members, without errors", () => {
    const many = Array.from({ length: 501 }, (_, i) => row(`u${i}`, false, { edits: { title: "팀원" } }));
    expect(saveRefusal(many)).toBe("한 번에 500명까지 저장할 수 있습니다.");
    expect(saveRefusal(many.slice(0, 500))).toBeNull();
    expect(saveRefusal([row("a", false, { edits: { title: "  " } })])).toBe("");
    expect(saveRefusal([row("a", false, { edits: { hire_date: "x" } })])).toBe("@a 입사일을 확인하세요. 예) 20240301");
  });
});

describe("organisation tree drops", () => {
  const u = (id: string, parent: string | null, position: number) => ({
    id,
    name: id,
    parent_id: parent,
    position,
    leader_id: null,
  });
  const units = [u("A", null, 0), u("B", null, 1), u("A1", "A", 0), u("A2", "A", 1), u("A1x", "A1", 0)];

  it.each([
    ["B", "A2", "before", { parent_id: "A", position: 1 }],
    ["B", "A1", "before", { parent_id: "A", position: 0 }],
    ["B", "A2", "after", { parent_id: "A", position: 2 }],
    ["B", "A1", "inside", { parent_id: "A1", position: 0 }],
    ["A2", null, "inside", { parent_id: null, position: 2 }],
    ["A", "A1x", "inside", null],
    ["A", "A", "before", null],
    ["A1x", "B", "after", { parent_id: null, position: 2 }],
  ] as const)("%s dropped %s %s", (moved, target, zone, out) => {
    expect(unitDrop(units, moved, target, zone)).toEqual(out);
  });

  it("rows follow chart order and expansion; the edges of a row are before and after", () => {
    expect(treeRows(units, new Set(["A"])).map((r) => [r.unit.id, r.depth])).toEqual([
      ["A", 0],
      ["A1", 1],
      ["A2", 1],
      ["B", 0],
    ]);
    expect([zoneAt(2, 30, false), zoneAt(15, 30, false), zoneAt(28, 30, false), zoneAt(28, 30, true)]).toEqual([
      "before",
      "inside",
      "after",
      "inside",
    ]);
  });
});

describe("app commands", () => {
  const arg = (over: Partial<EditArg>): EditArg => ({
    type: "string",
    name: "env",
    description: "",
    required: false,
    choices: "",
    args: [],
    ...over,
  });

  it.each([
    ["/Deploy ", "/deploy"],
    ["deploy", "/deploy"],
    ["  ", ""],
  ])("command name %j → %j", (text, name) => {
    expect(commandName(text)).toBe(name);
  });

  it("parses choices, a lone name serving as both", () => {
    expect(parseChoices("운영=prod, 스테이징=staging, dev,  ")).toEqual([
      { name: "운영", value: "prod" },
      { name: "스테이징", value: "staging" },
      { name: "dev", value: "dev" },
    ]);
  });

  it("saves named commands with the usage hint only when they take no arguments", () => {
    const out = commandsPayload([
      { name: "Deploy", description: " 배포 ", usage: "[서비스]", args: [arg({ choices: "운영=prod" })], channels: [] },
      { name: "/help", description: "", usage: " [주제] ", args: [], channels: ["c1"] },
      { name: " ", description: "이름 없음", usage: "", args: [], channels: [] },
      {
        name: "db",
        description: "",
        usage: "",
        args: [
          arg({ type: "subcommand", name: "backup", args: [arg({ type: "boolean", name: "full", choices: "x" })] }),
        ],
        channels: [],
      },
    ]);
    expect(out).toEqual([
      {
        name: "/deploy",
        description: "배포",
        usage_hint: null,
        options: [
          { type: "string", name: "env", description: "", required: false, choices: [{ name: "운영", value: "prod" }] },
        ],
        channel_ids: [],
      },
      { name: "/help", description: "", usage_hint: "[주제]", options: [], channel_ids: ["c1"] },
      {
        name: "/db",
        description: "",
        usage_hint: null,
        options: [
          {
            type: "subcommand",
            name: "backup",
            description: "",
            required: false,
            options: [{ type: "boolean", name: "full", description: "", required: false }],
          },
        ],
        channel_ids: [],
      },
    ]);
    expect(requiredFirst([arg({ required: true }), arg({})])).toBe(true);
    expect(requiredFirst([arg({}), arg({ required: true })])).toBe(false);
  });
});
