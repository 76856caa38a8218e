// The approval resources as the approval screens read them: the data module's checked requests,
// their answers read into the approval model's records.
import { checkedOr } from "../data/query";
import {
  Exclusions,
  useDocumentRead,
  useDocumentsRead,
  useSettingsRead,
  type Exclusions as ExclusionsRecord,
} from "../data/approval";
import { readDocument, readDocuments, readSettings } from "./model";
import { DETAIL } from "./texts";

export { decide, deleteLine, saveForm, saveLine, submitDocument, useLeavePreview } from "../data/approval";
export type { LeavePreview } from "../data/approval";
export type { ExclusionsRecord as Exclusions };

/** Settings of the approval service, read again whenever the approvals sync is raised. */
export const useSettings = () => useSettingsRead(readSettings);

/** One page of a document list; a search waits a moment for the typing to pause. */
export const useDocuments = (view: string, q: string, offset: number) =>
  useDocumentsRead(view, q, offset, (a) => ({ items: readDocuments(a.items), more: a.more }), {
    delayMs: q.trim() ? 180 : 0,
  });

export const useDocument = (id: string) => useDocumentRead(id, readDocument);

const NONE: ExclusionsRecord = { weekends: 0, holidays: {} };

/** A document's exclusions as it records them; anything unreadable counts none. */
export function readExclusions(value: unknown): ExclusionsRecord {
  return checkedOr(Exclusions, value, NONE);
}

/** The days a leave request does not count: weekends and weekday holidays, each holiday with its name. */
export function exclusionsLine(ex: ExclusionsRecord): string {
  const holidays = Object.entries(ex.holidays);
  return DETAIL.excluded(ex.weekends, holidays.length) + holidays.map(([d, n]) => ` ${d}\u3000${n}`).join("");
}
