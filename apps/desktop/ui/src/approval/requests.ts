// The approval resources; every saving request raises the approvals sync.
import { api, path } from "../contract/api";
import { saving } from "../store/approvals";
import { withIds } from "../data/records";
import { readDocument, readSettings, type ApprovalDocument, type ApprovalSettings } from "./model";

export const loadSettings = (): Promise<ApprovalSettings> => api("GET", "/approvals/settings").then(readSettings);

export async function loadDocuments(
  view: string,
  q: string,
  offset: number,
): Promise<{ items: ApprovalDocument[]; more: boolean }> {
  const a = await api<{ items?: unknown; more?: unknown } | null>("GET", "/approvals/documents", {
    query: { view, q: q.trim() || null, offset },
  });
  return { items: withIds(a?.items).map(readDocument), more: a?.more === true };
}

export const loadDocument = (id: string) =>
  api<Record<string, unknown> | null>("GET", path`/approvals/documents/${id}`).then((d) => readDocument(d ?? {}));

export const decide = (id: string, action: string, comment: string) =>
  saving(api("POST", path`/approvals/documents/${id}/decision`, { body: { action, comment } }));

export const submitDocument = (body: Record<string, unknown>) =>
  saving(api<Record<string, unknown>>("POST", "/approvals/documents", { body }));

export const saveLine = (body: Record<string, unknown>) => saving(api("POST", "/approvals/lines", { body }));
export const deleteLine = (id: string) => saving(api("DELETE", path`/approvals/lines/${id}`));
export const saveForm = (body: Record<string, unknown>) => saving(api("POST", "/approvals/forms", { body }));

export interface LeavePreview {
  units: number;
  periods: { year: number; units: number; available: number }[];
  exclusions: { weekends: number; holidays: Record<string, string> };
}

export type Exclusions = LeavePreview["exclusions"];

export function readExclusions(v: unknown): Exclusions {
  const ex = (v && typeof v === "object" ? v : {}) as { weekends?: unknown; holidays?: unknown };
  return {
    weekends: typeof ex.weekends === "number" ? ex.weekends : 0,
    holidays: ex.holidays && typeof ex.holidays === "object" ? (ex.holidays as Record<string, string>) : {},
  };
}

/** The days a leave request does not count: weekends and weekday holidays, each holiday with its name. */
export function exclusionsLine(ex: Exclusions): string {
  const holidays = Object.entries(ex.holidays);
  return (
    `차감 제외 · 주말 ${ex.weekends}일 · 평일 공휴일 ${holidays.length}일` +
    holidays.map(([d, n]) => ` ${d}\u3000${n}`).join("")
  );
}

export async function leavePreview(kind: string, start: string, end: string): Promise<LeavePreview> {
  const a = await api<Record<string, unknown> | null>("POST", "/approvals/leave/preview", {
    body: { kind, start, end },
  });
  return {
    units: typeof a?.units === "number" ? a.units : 0,
    periods: (Array.isArray(a?.periods) ? a.periods : []).map((p: Record<string, unknown>) => ({
      year: Number(p.year) || 0,
      units: Number(p.units) || 0,
      available: Number(p.available) || 0,
    })),
    exclusions: readExclusions(a?.exclusions),
  };
}
