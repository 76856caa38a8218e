// The repository server tab: requests to reach a GitLab, GitHub or SVN server, by state, and
// their approval, rejection or revocation with a private address or a reason.
import { useState } from "react";
import { decideScmRequest, useScmRequests, type ScmDecision, type ScmRequest } from "../data/admin";
import { useChange } from "../data/query";
import { Button } from "../ui/Button";
import { Input } from "../ui/Field";
import { Status } from "../ui/kit";
import { KIT } from "../ui/texts";
import { ADMIN, SCM } from "./texts";

type Filter = (typeof SCM.filters)[number][0];
type Act = keyof typeof SCM.actions;

const inFilter = (filter: Filter) => (r: ScmRequest) =>
  filter === "closed" ? r.status === "rejected" || r.status === "revoked" : r.status === filter;

/** The list, its filter, and the one decision being written. */
function useScmReview() {
  const list = useScmRequests();
  const [filter, setFilter] = useState<Filter>("pending");
  const [acting, setActing] = useState<{ id: string; action: Act } | null>(null);
  const [text, setText] = useState("");
  const action = useChange({ taken: ADMIN.nameTaken });
  const items = list.data ?? [];
  const confirm = () =>
    void action.run(async () => {
      if (!acting) return;
      const t = text.trim() || null;
      const body: ScmDecision =
        acting.action === "approve" ? { action: "approve", private_ip: t } : { action: acting.action, reason: t };
      await decideScmRequest(acting.id, body);
      setActing(null);
      setText("");
    });
  return {
    list,
    action,
    filter,
    setFilter,
    shown: items.filter(inFilter(filter)),
    pending: items.filter(inFilter("pending")).length,
    acting,
    act: (id: string, a: Act) => setActing({ id, action: a }),
    cancel: () => setActing(null),
    text,
    setText,
    confirm,
  };
}

function Row({ r, onAct }: { r: ScmRequest; onAct: (a: Act) => void }) {
  return (
    <li>
      <b>{r.origin}</b>
      <span>{SCM.states[r.status] ?? r.status}</span>
      <span>{SCM.providers[r.provider] ?? r.provider}</span>
      <span>{r.channel_name ? "#" + r.channel_name : ADMIN.goneChannel}</span>
      <span>{r.requester_name ?? ADMIN.goneUser}</span>
      {r.requested_at ? <span>{SCM.requested(r.requested_at)}</span> : null}
      {r.reviewed_at ? (
        <span>{SCM.reviewed(r.reviewer_name ?? ADMIN.goneUser, r.reviewed_at, r.reason ?? "")}</span>
      ) : null}
      {r.private_ip ? <span>{SCM.privateIp(r.private_ip)}</span> : null}
      {r.status === "pending" && (
        <span className="qw-row-actions">
          <Button className="secondary" onClick={() => onAct("reject")}>
            {ADMIN.reject}
          </Button>
          <Button primary onClick={() => onAct("approve")}>
            {ADMIN.approve}
          </Button>
        </span>
      )}
      {r.status === "approved" && (
        <span className="qw-row-actions">
          <Button className="secondary" onClick={() => onAct("revoke")}>
            {SCM.actions.revoke}
          </Button>
        </span>
      )}
    </li>
  );
}

export function ScmTab() {
  const s = useScmReview();
  const acting = s.acting;
  return (
    <section className="qw-panel">
      <p className="qw-hint">{SCM.hint}</p>
      <div className="qw-row" role="group">
        {SCM.filters.map(([k, l]) => (
          <Button key={k} aria-pressed={s.filter === k} onClick={() => s.setFilter(k)}>
            {k === "pending" ? `${l} (${s.pending})` : l}
          </Button>
        ))}
        <Button className="secondary" onClick={s.list.reload}>
          {ADMIN.refresh}
        </Button>
      </div>
      {s.shown.length === 0 && !s.list.loading && <p>{SCM.none}</p>}
      <ul className="qw-list">
        {s.shown.map((r) => (
          <Row key={r.id} r={r} onAct={(a) => s.act(r.id, a)} />
        ))}
      </ul>
      {acting && (
        <div className="qw-confirm-box">
          {acting.action === "approve" ? (
            <>
              <p>{SCM.approveNote}</p>
              <Input label={SCM.ipLabel} placeholder={SCM.ipPlaceholder} value={s.text} onChange={s.setText} />
            </>
          ) : (
            <>
              {acting.action === "revoke" && <p>{SCM.revokeNote}</p>}
              <Input
                label={SCM.reason(SCM.actions[acting.action])}
                maxLength={300}
                value={s.text}
                onChange={s.setText}
              />
            </>
          )}
          <div className="qw-row">
            <Button primary disabled={s.action.busy} onClick={s.confirm}>
              {SCM.confirm(SCM.actions[acting.action])}
            </Button>
            <Button className="secondary" onClick={s.cancel}>
              {KIT.cancel}
            </Button>
          </div>
        </div>
      )}
      <Status error={s.list.error ?? s.action.error} />
    </section>
  );
}
