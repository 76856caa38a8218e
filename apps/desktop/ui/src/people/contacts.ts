import type { Member, OrgUnit, Uuid } from "../model/types";
import { chartMember, unitPath } from "../model/org";
import { CONTACT_FILE } from "./texts";

// Contact files of the organisation chart. Every writer is a pure function of the contacts
// and the options; the result goes to the native save dialog as text (Base64 for xlsx).

export interface Contact {
  name: string;
  department: string;
  title: string;
  email: string;
  phone: string;
  mobile: string;
}

export type ExportFormat = "excel" | "google" | "outlook" | "classic" | "legacy" | "csv" | "mac" | "apple";

export interface ExportOptions {
  format: ExportFormat;
  company: string;
  english: boolean;
  phone: boolean;
  mobile: boolean;
  googleLabel: string;
}

export const DEFAULT_COMPANY = CONTACT_FILE.company;
export const DEFAULT_GOOGLE_LABEL = CONTACT_FILE.googleLabel;
export const GOOGLE_PART = 3000;

const collator = new Intl.Collator("ko");

export function contactsOf(members: readonly Member[], units: ReadonlyMap<Uuid, OrgUnit>): Contact[] {
  return members
    .filter(chartMember)
    .map((m) => ({
      name: m.user.display_name,
      department: unitPath(units, m.profile.org_unit_id, " / ") || (m.profile.department ?? ""),
      title: m.profile.title ?? "",
      email: m.profile.email ?? "",
      phone: m.profile.phone ?? "",
      mobile: m.profile.mobile ?? "",
    }))
    .sort((a, b) => collator.compare(a.department, b.department) || collator.compare(a.name, b.name));
}

const FORMULA_START = /^[\s\ufeff]*[=+\-@＝＋－＠]/;
const INTERNATIONAL = /^\s*\+[\d\s()-]+$/;

/** One quoted CSV field; a leading formula sign is disarmed except in an international phone number. */
export function csvField(value: string, phone = false): string {
  let v = value.replace(/[\r\n\t]/g, " ");
  if (FORMULA_START.test(v) && !(phone && INTERNATIONAL.test(v))) v = "'" + v;
  return '"' + v.replaceAll('"', '""') + '"';
}

interface Column {
  header: string;
  value: (c: Contact, o: ExportOptions) => string;
  phone?: boolean;
}

const csvRows = (columns: Column[], contacts: readonly Contact[], o: ExportOptions) =>
  [
    columns.map((c) => csvField(c.header)).join(","),
    ...contacts.map((ct) => columns.map((c) => csvField(c.value(ct, o), c.phone)).join(",")),
  ]
    .map((line) => line + "\r\n")
    .join("");

function phoneColumns(o: ExportOptions, phone: string, mobile: string): Column[] {
  return [
    ...(o.phone ? [{ header: phone, value: (c: Contact) => c.phone, phone: true }] : []),
    ...(o.mobile ? [{ header: mobile, value: (c: Contact) => c.mobile, phone: true }] : []),
  ];
}

function baseColumns(headers: readonly string[]): Column[] {
  const [name, company, dept, title, email] = headers;
  return [
    { header: name!, value: (c) => c.name },
    { header: company!, value: (_, o) => o.company },
    { header: dept!, value: (c) => c.department },
    { header: title!, value: (c) => c.title },
    { header: email!, value: (c) => c.email },
  ];
}

const PLAIN = CONTACT_FILE.plain;
const OUTLOOK_KO = CONTACT_FILE.outlook;
const OUTLOOK_EN = [
  "First Name",
  "Company",
  "Department",
  "Job Title",
  "E-mail Address",
  "Business Phone",
  "Mobile Phone",
] as const;

export function plainCsv(contacts: readonly Contact[], o: ExportOptions): string {
  return csvRows([...baseColumns(PLAIN), ...phoneColumns(o, PLAIN[5], PLAIN[6])], contacts, o);
}

export function outlookCsv(contacts: readonly Contact[], o: ExportOptions): string {
  const h = o.english ? OUTLOOK_EN : OUTLOOK_KO;
  return csvRows([...baseColumns(h), ...phoneColumns(o, h[5], h[6])], contacts, o);
}

export function googleCsv(contacts: readonly Contact[], o: ExportOptions): string {
  const kinds = [
    ...(o.phone ? [{ label: "Work", value: (c: Contact) => c.phone }] : []),
    ...(o.mobile ? [{ label: "Mobile", value: (c: Contact) => c.mobile }] : []),
  ];
  const columns: Column[] = [
    { header: "First Name", value: (c) => c.name },
    { header: "Organization Name", value: (_, opt) => opt.company },
    { header: "Organization Department", value: (c) => c.department },
    { header: "Organization Title", value: (c) => c.title },
    { header: "Email 1 - Label", value: (c) => (c.email ? "Work" : "") },
    { header: "Email 1 - Value", value: (c) => c.email },
    { header: "Labels", value: (_, opt) => opt.googleLabel },
    ...kinds.flatMap((k, i): Column[] => [
      { header: `Phone ${i + 1} - Label`, value: (c) => (k.value(c) ? k.label : "") },
      { header: `Phone ${i + 1} - Value`, value: k.value, phone: true },
    ]),
  ];
  return csvRows(columns, contacts, o);
}

/** Google's import takes at most 3,000 contacts a file. */
export function googleParts<T>(contacts: readonly T[]): T[][] {
  const parts: T[][] = [];
  for (let i = 0; i < contacts.length; i += GOOGLE_PART) parts.push(contacts.slice(i, i + GOOGLE_PART));
  return parts;
}

const vcardEscape = (v: string) =>
  v
    .replace(/\\/g, "\\\\")
    .replace(/\r\n|\r|\n/g, "\\n")
    .replace(/([;,])/g, "\\$1");
const utf8 = new TextEncoder();

/** Folds a content line so that no physical line reaches 75 bytes, never inside a character. */
export function foldLine(line: string): string {
  const out: string[] = [];
  let cur = "";
  let bytes = 0;
  for (const ch of line) {
    const size = utf8.encode(ch).length;
    const limit = out.length === 0 ? 74 : 73; // continuation lines start with a blank
    if (bytes + size > limit) {
      out.push(cur);
      cur = "";
      bytes = 0;
    }
    cur += ch;
    bytes += size;
  }
  out.push(cur);
  return out.join("\r\n ");
}

export function vcards(contacts: readonly Contact[], o: ExportOptions): string {
  return contacts
    .map((c) => {
      const name = vcardEscape(c.name);
      const lines = [
        "BEGIN:VCARD",
        "VERSION:3.0",
        `N:;${name};;;`,
        `FN:${name}`,
        "ORG:" + vcardEscape(o.company) + (c.department ? ";" + vcardEscape(c.department) : ""),
        ...(c.title ? ["TITLE:" + vcardEscape(c.title)] : []),
        ...(c.email ? ["EMAIL;TYPE=INTERNET,WORK:" + vcardEscape(c.email)] : []),
        ...(o.phone && c.phone ? ["TEL;TYPE=WORK,VOICE:" + vcardEscape(c.phone)] : []),
        ...(o.mobile && c.mobile ? ["TEL;TYPE=CELL,VOICE:" + vcardEscape(c.mobile)] : []),
        "END:VCARD",
      ];
      return lines.map(foldLine).join("\r\n") + "\r\n";
    })
    .join("");
}

/** The "format" the native side saves as, given the chosen encoding of the older Outlook forms. */
export function wireFormat(format: ExportFormat, encoding: "csv" | "cp949"): string {
  if (format === "excel") return "xlsx";
  if (format === "mac" || format === "apple") return "vcf";
  if (format === "classic" || format === "legacy") return encoding;
  return "csv";
}

/** The encoding a format choice sets: the legacy Outlook form is read as CP949. */
export const encodingFor = (format: ExportFormat): "csv" | "cp949" => (format === "legacy" ? "cp949" : "csv");

const EXCEL_WIDTHS = [18, 24, 44, 18, 36, 22, 22];
export const EXCEL_SHEET = CONTACT_FILE.sheet;

/** The workbook's rows: the plain CSV's headers and values, phone columns as chosen. */
export function excelRows(contacts: readonly Contact[], o: ExportOptions): string[][] {
  const columns = [...baseColumns(PLAIN), ...phoneColumns(o, PLAIN[5], PLAIN[6])];
  return [columns.map((c) => c.header), ...contacts.map((ct) => columns.map((c) => c.value(ct, o)))];
}

/** An .xlsx workbook in Base64; the spreadsheet library is loaded only for it. */
export async function excelBase64(contacts: readonly Contact[], o: ExportOptions): Promise<string> {
  const XLSX = await import("@e965/xlsx");
  const rows = excelRows(contacts, o);
  const sheet = XLSX.utils.aoa_to_sheet(rows);
  const width = rows[0]!.length;
  sheet["!cols"] = EXCEL_WIDTHS.slice(0, width).map((wch) => ({ wch }));
  sheet["!rows"] = [{ hpt: 24 }];
  sheet["!autofilter"] = {
    ref: XLSX.utils.encode_range({ s: { r: 0, c: 0 }, e: { r: rows.length - 1, c: width - 1 } }),
  };
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, sheet, EXCEL_SHEET);
  return XLSX.write(book, { type: "base64", bookType: "xlsx" }) as string;
}

/** The export parts as the native side saves them. */
export async function exportParts(
  contacts: readonly Contact[],
  o: ExportOptions,
  encoding: "csv" | "cp949",
): Promise<{ format: string; content: string; part?: number; count: number }[]> {
  const format = wireFormat(o.format, encoding);
  switch (o.format) {
    case "excel":
      return [{ format, content: await excelBase64(contacts, o), count: contacts.length }];
    case "google": {
      const parts = googleParts(contacts);
      return parts.map((p, i) => ({
        format,
        content: googleCsv(p, o),
        count: p.length,
        ...(parts.length > 1 ? { part: i + 1 } : {}),
      }));
    }
    case "mac":
    case "apple":
      return [{ format, content: vcards(contacts, o), count: contacts.length }];
    case "csv":
      return [{ format, content: plainCsv(contacts, o), count: contacts.length }];
    default:
      return [{ format, content: outlookCsv(contacts, o), count: contacts.length }];
  }
}
