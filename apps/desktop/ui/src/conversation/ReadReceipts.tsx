import { useState } from "react";
import { useReceipts } from "../data/conversation";
import type { Message } from "../model/types";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { Dialog } from "../ui/Dialog";
import { receiptGroups, receiptPeople, receiptPreview } from "./receipts";
import { RECEIPTS_DIALOG } from "./texts";

const timeOf = new Intl.DateTimeFormat("ko-KR", { dateStyle: "medium", timeStyle: "short" });

export function ReceiptsDialog({ message, onClose }: { message: Message; onClose: () => void }) {
  const members = useStore(workspace, (s) => s.members);
  const units = useStore(workspace, (s) => s.orgUnits);
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const { data: receipts, error, reload: retry } = useReceipts(message);
  const [query, setQuery] = useState("");
  const others = receipts?.filter((r) => r.userId !== meId) ?? null;
  const people = others ? receiptPeople(others, members, units) : [];
  return (
    <Dialog title={RECEIPTS_DIALOG.title} onClose={onClose}>
      <h2>{RECEIPTS_DIALOG.title}</h2>
      <p className="vq-hint">
        <time dateTime={message.created_at}>{timeOf.format(new Date(message.created_at))}</time>{" "}
        {receiptPreview(message)}
      </p>
      {error && (
        <p className="vq-error" role="alert">
          {RECEIPTS_DIALOG.failed} {error}{" "}
          <button type="button" className="secondary" onClick={retry}>
            {RECEIPTS_DIALOG.retry}
          </button>
        </p>
      )}
      {others === null ? (
        !error && <p className="vq-hint">{RECEIPTS_DIALOG.loading}</p>
      ) : others.length === 0 ? (
        <p className="vq-hint">{RECEIPTS_DIALOG.nobody}</p>
      ) : (
        <>
          <input
            type="search"
            aria-label={RECEIPTS_DIALOG.find}
            placeholder={RECEIPTS_DIALOG.find}
            value={query}
            onChange={(e) => setQuery(e.target.value)}
          />
          {receiptGroups(people, query).map((g) => (
            <section key={g.title} aria-label={g.title} className="vq-receipt-group">
              <h3>
                {g.title} <span className="vq-hint">{g.count}</span>
              </h3>
              {g.people.length === 0 ? (
                <p className="vq-hint">{g.empty}</p>
              ) : (
                <ul>
                  {g.people.map((p) => (
                    <li key={p.userId}>
                      <b>{p.name}</b> <span className="vq-hint">{p.detail}</span>
                    </li>
                  ))}
                </ul>
              )}
            </section>
          ))}
        </>
      )}
      <p className="vq-hint">{RECEIPTS_DIALOG.who}</p>
    </Dialog>
  );
}

/** A message's read receipt: in a direct message by the conversation's receipt, elsewhere a button. */
export function ReadReceipt({ message }: { message: Message }) {
  const channel = useStore(workspace, (s) => s.channels[message.channel_id]);
  const seen = useStore(workspace, (s) => s.dmReceipts[message.channel_id] ?? null);
  const [open, setOpen] = useState(false);
  if (!channel || message.deleted || channel.kind === "voice") return null;
  if (channel.kind === "dm")
    return (
      <span className="vq-receipt">
        {seen !== null && seen >= message.id ? RECEIPTS_DIALOG.read : RECEIPTS_DIALOG.delivered}
      </span>
    );
  return (
    <>
      <button type="button" className="vq-receipt" onClick={() => setOpen(true)}>
        {RECEIPTS_DIALOG.title}
      </button>
      {open && <ReceiptsDialog message={message} onClose={() => setOpen(false)} />}
    </>
  );
}
