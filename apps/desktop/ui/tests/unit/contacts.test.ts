import { describe, expect, it } from "vitest";
import * as XLSX from "@e965/xlsx";
import {
  contactsOf,
  csvField,
  excelBase64,
  exportParts,
  foldLine,
  googleCsv,
  outlookCsv,
  plainCsv,
  vcards,
  type Contact,
  type ExportOptions,
} from "../../src/people/contacts";
import type { Member, OrgUnit } from "../../src/model/types";

const opts: ExportOptions = {
  format: "csv",
  company: "퀼미어",
  english: false,
  phone: true,
  mobile: false,
  googleLabel: "사내 연락처",
};
const kim: Contact = {
  name: "김하나",
  department: "본사 / 개발팀",
  title: "=SUM(A1)",
  email: "kim@example.com",
  phone: "+82 (10) 1234-5678",
  mobile: "010-1111-2222",
};
const lee: Contact = {
  name: 'Lee "J"',
  department: "",
  title: "매니저\n겸 팀원",
  email: "",
  phone: "-1234",
  mobile: "",
};

describe("contact CSV", () => {
  it.each([
    ["=1+1", false, `"'=1+1"`],
    ["  ＝1", false, `"'  ＝1"`],
    ["\ufeff@x", false, `"'\ufeff@x"`],
    ["+82 10-1234 (5678)", true, `"+82 10-1234 (5678)"`],
    ["+82 10-1234 (5678)", false, `"'+82 10-1234 (5678)"`],
    ["-1234", true, `"'-1234"`],
    ["+82 ext.1", true, `"'+82 ext.1"`],
    ['a"b\tc\r\nd', false, `"a""b c  d"`],
  ])("%j (phone %s) → %s", (value, phone, want) => {
    expect(csvField(value, phone)).toBe(want);
  });

  it("writes the plain form byte for byte", () => {
    expect(plainCsv([kim, lee], opts)).toBe(
      `"이름","회사","부서","직책","이메일","전화번호"\r\n` +
        `"김하나","퀼미어","본사 / 개발팀","'=SUM(A1)","kim@example.com","+82 (10) 1234-5678"\r\n` +
        `"Lee ""J""","퀼미어","","매니저 겸 팀원","","'-1234"\r\n`,
    );
  });

  it("names the Outlook columns in the chosen language, phones as included", () => {
    const en = outlookCsv([kim], { ...opts, english: true, phone: false, mobile: true });
    expect(en.split("\r\n")[0]).toBe(`"First Name","Company","Department","Job Title","E-mail Address","Mobile Phone"`);
    const ko = outlookCsv([kim], { ...opts, mobile: true });
    expect(ko.split("\r\n")[0]).toBe(`"이름","회사","부서","직함","전자 메일 주소","근무지 전화","휴대폰"`);
  });

  it("writes Google's columns with numbered phone kinds", () => {
    const csv = googleCsv([kim], { ...opts, phone: false, mobile: true });
    expect(csv).toBe(
      `"First Name","Organization Name","Organization Department","Organization Title","Email 1 - Label","Email 1 - Value","Labels","Phone 1 - Label","Phone 1 - Value"\r\n` +
        `"김하나","퀼미어","본사 / 개발팀","'=SUM(A1)","Work","kim@example.com","사내 연락처","Mobile","010-1111-2222"\r\n`,
    );
  });

  it("saves 7,500 Google contacts in parts of 3,000, 3,000 and 1,500", async () => {
    const many = Array.from({ length: 7500 }, (_, i) => ({ ...kim, name: `사람${i}` }));
    const parts = await exportParts(many, { ...opts, format: "google" }, "csv");
    expect(parts.map((p) => [p.part, p.count, p.format])).toEqual([
      [1, 3000, "csv"],
      [2, 3000, "csv"],
      [3, 1500, "csv"],
    ]);
    expect(parts[2]!.content.split("\r\n")[1]).toContain('"사람6000"');
  });

  it.each([
    ["legacy", "cp949", "cp949"],
    ["classic", "csv", "csv"],
    ["outlook", "cp949", "csv"],
    ["mac", "csv", "vcf"],
    ["csv", "cp949", "csv"],
  ] as const)("sends %s with encoding %s as format %s", async (format, enc, want) => {
    const [p] = await exportParts([kim], { ...opts, format }, enc);
    expect(p!.format).toBe(want);
    expect(p!.part).toBeUndefined();
  });
});

describe("contact vCard", () => {
  it("writes and escapes each card", () => {
    const card = vcards([{ ...kim, title: "팀장; 겸, 파트\\장" }], { ...opts, mobile: true });
    expect(card).toBe(
      [
        "BEGIN:VCARD",
        "VERSION:3.0",
        "N:;김하나;;;",
        "FN:김하나",
        "ORG:퀼미어;본사 / 개발팀",
        "TITLE:팀장\\; 겸\\, 파트\\\\장",
        "EMAIL;TYPE=INTERNET,WORK:kim@example.com",
        "TEL;TYPE=WORK,VOICE:+82 (10) 1234-5678",
        "TEL;TYPE=CELL,VOICE:010-1111-2222",
        "END:VCARD",
        "",
      ].join("\r\n"),
    );
  });

  it("folds lines before 75 bytes without splitting a character", () => {
    const line = "TITLE:" + "가".repeat(60);
    const folded = foldLine(line);
    const parts = folded.split("\r\n");
    for (const p of parts) expect(new TextEncoder().encode(p).length).toBeLessThan(75);
    expect(parts.slice(1).every((p) => p.startsWith(" "))).toBe(true);
    expect(parts.map((p, i) => (i ? p.slice(1) : p)).join("")).toBe(line);
    expect(foldLine("A".repeat(74))).toBe("A".repeat(74));
    expect(foldLine("A".repeat(75))).toBe("A".repeat(74) + "\r\n A");
  });
});

describe("contacts of the chart", () => {
  const member = (name: string, unit: string | null, extra: Partial<Member> = {}): Member => ({
    user: { id: name, username: name, display_name: name, is_bot: false },
    role_ids: [],
    online: false,
    is_disabled: false,
    profile: { away: false, org_unit_id: unit, department: unit ? null : "외부", email: `${name}@x` },
    ...extra,
  });

  it("leaves out bots and disabled accounts and sorts by department, then name", () => {
    const units = new Map<string, OrgUnit>([
      ["a", { id: "a", name: "본사", position: 0, parent_id: null, leader_id: null }],
      ["b", { id: "b", name: "개발팀", position: 0, parent_id: "a", leader_id: null }],
    ]);
    const got = contactsOf(
      [
        member("하윤", "b"),
        member("가온", "b"),
        member("봇", "b", { user: { id: "bot", username: "bot", display_name: "봇", is_bot: true } }),
        member("퇴사", "b", { is_disabled: true }),
        member("나래", null),
      ],
      units,
    );
    expect(got.map((c) => [c.department, c.name])).toEqual([
      ["본사 / 개발팀", "가온"],
      ["본사 / 개발팀", "하윤"],
      ["외부", "나래"],
    ]);
  });

  it("builds a workbook with one sheet, widths, filter and header height", async () => {
    const b64 = await excelBase64([kim, lee], { ...opts, mobile: true });
    const book = XLSX.read(b64, { type: "base64", cellStyles: true });
    expect(book.SheetNames).toEqual(["조직도 연락처"]);
    const sheet = book.Sheets["조직도 연락처"]!;
    expect(sheet["!autofilter"]?.ref).toBe("A1:G3");
    expect(sheet["!cols"]?.map((c) => c.wch)).toEqual([18, 24, 44, 18, 36, 22, 22]);
    expect(XLSX.utils.sheet_to_json(sheet, { header: 1 })[1]).toEqual([
      "김하나",
      "퀼미어",
      "본사 / 개발팀",
      "=SUM(A1)",
      "kim@example.com",
      "+82 (10) 1234-5678",
      "010-1111-2222",
    ]);
  });
});
