import { useState } from "react";
import { useReceipts } from "../data/conversation";
import type { Message } from "../model/types";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { Dialog } from "../ui/Dialog";
import { receiptGroups, receiptPeople, receiptPreview } from "./receipts";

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
    <Dialog title="읽음 확인" onClose={onClose}>
      <h2>읽음 확인</h2>
      <p className="vq-hint">
        <time dateTime={message.created_at}>{timeOf.format(new Date(message.created_at))}</time>{" "}
        {receiptPreview(message)}
      </p>
      {error && (
        <p className="vq-error" role="alert">
          읽음 정보를 불러오지 못했습니다. {error}{" "}
          <button type="button" className="secondary" onClick={retry}>
            다시 시도
          </button>
        </p>
      )}
      {others === null ? (
        !error && <p className="vq-hint">불러오는 중…</p>
      ) : others.length === 0 ? (
        <p className="vq-hint">확인할 다른 참여자가 없습니다.</p>
      ) : (
        <>
          <input
            type="search"
            aria-label="이름, 부서 또는 아이디 검색"
            placeholder="이름, 부서 또는 아이디 검색"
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
      <p className="vq-hint">
        메시지를 보낼 때부터 참여 중인 사람만 표시합니다. 읽음 기록이 없으면 안 읽음으로 표시합니다.
      </p>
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
    return <span className="vq-receipt">{seen !== null && seen >= message.id ? "읽음" : "전송 완료"}</span>;
  return (
    <>
      <button type="button" className="vq-receipt secondary" onClick={() => setOpen(true)}>
        읽음 확인
      </button>
      {open && <ReceiptsDialog message={message} onClose={() => setOpen(false)} />}
    </>
  );
}
