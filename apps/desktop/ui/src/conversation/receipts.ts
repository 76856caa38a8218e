// Who read a channel message: the server's receipts, each person named and described, in the
// groups "not read" and "read", found by a search over name, unit and id.
import { checkedOr } from "../data/query";
import { fetchReceipts, Receipts, type Receipt } from "../data/conversation";
import type { Member, Message, OrgUnit, Uuid } from "../model/types";
import { unitPath } from "../model/org";
import { RECEIPT_GROUPS } from "./texts";

export type { Receipt };

/** The receipts as the server answers them: a list, or an object holding it as "receipts". */
export function readReceipts(value: unknown): Receipt[] {
  return checkedOr(Receipts, value, []);
}

export const loadReceipts = fetchReceipts;

export interface ReceiptPerson {
  userId: Uuid;
  name: string;
  detail: string;
  read: boolean;
}

const collator = new Intl.Collator("ko");

export function receiptPeople(
  receipts: readonly Receipt[],
  members: Readonly<Record<Uuid, Member>>,
  units: readonly OrgUnit[],
): ReceiptPerson[] {
  return receipts
    .map((r) => {
      const m = members[r.userId];
      const p = m?.profile;
      const detail = [unitPath(units, p?.org_unit_id) || p?.department, p?.title, m ? "@" + m.user.username : null]
        .filter((x): x is string => !!x)
        .join(" · ");
      return { userId: r.userId, name: m?.user.display_name ?? RECEIPT_GROUPS.unknown, detail, read: r.read };
    })
    .sort((a, b) => collator.compare(a.name, b.name));
}

export interface ReceiptGroup {
  title: string;
  people: ReceiptPerson[];
  /** The group's count line: found + " / " + count while searching, else count + "명". */
  count: string;
  empty: string;
}

export function receiptGroups(people: readonly ReceiptPerson[], query: string): ReceiptGroup[] {
  const q = query.trim().toLowerCase();
  const found = (p: ReceiptPerson) =>
    q === "" || p.name.toLowerCase().includes(q) || p.detail.toLowerCase().includes(q);
  return ([false, true] as const).map((read) => {
    const all = people.filter((p) => p.read === read);
    const shown = all.filter(found);
    return {
      title: read ? RECEIPT_GROUPS.read : RECEIPT_GROUPS.unread,
      people: shown,
      count: q === "" ? RECEIPT_GROUPS.count(all.length) : RECEIPT_GROUPS.found(shown.length, all.length),
      empty: q !== "" ? RECEIPT_GROUPS.noMatch : read ? RECEIPT_GROUPS.noneRead : RECEIPT_GROUPS.allRead,
    };
  });
}

/** What the dialog previews: the text, else the first file's name, else the first embed's title. */
export function receiptPreview(m: Message): string {
  if (m.content.trim() !== "") return m.content;
  return m.attachments?.[0]?.filename ?? m.p2p_files?.[0]?.filename ?? m.embeds?.[0]?.title ?? "";
}
