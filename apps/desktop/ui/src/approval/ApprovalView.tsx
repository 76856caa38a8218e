import { useMemo, useState } from "react";
import { relativeTime } from "../ui/relativeTime";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { holds } from "../model/gates";
import { Search } from "../ui/kit";
import { Boundary } from "../ui/Boundary";
import { KIT } from "../ui/texts";
import { Select } from "../ui/Field";
import { LeaveArea } from "./leave/LeaveArea";
import { DocumentDetail } from "./Detail";
import { NewDocument, type DraftStart } from "./Drafting";
import { FormsArea } from "./Forms";
import { FormPicker } from "./FormPicker";
import { PrintForm } from "./leave/PrintForm";
import { LinesArea } from "./Lines";
import { isExpenseForm } from "./layouts";
import { STATUS_LABEL, VIEWS, type ApprovalDocument, type ApprovalSettings } from "./model";
import { useDocuments, useSettings } from "./requests";
import { raiseSync } from "../store/approvals";
import { A, DETAIL } from "./texts";
import { LEAVE_KINDS } from "./model";

export const APPROVAL_VIEW = "approval";
export const openApproval = () => workspace.set({ view: { kind: APPROVAL_VIEW } });

type Area = "docs" | "lines" | "leave" | "forms";

export { useSettings };

export function ApprovalView() {
  const enabled = useStore(workspace, (s) => s.approvalsEnabled);
  const perms = useStore(workspace, myPermissions);
  const settings = useSettings();
  const [area, setArea] = useState<Area>("docs");
  const [draft, setDraft] = useState<DraftStart | null>(null);
  const [picking, setPicking] = useState(false);
  const [printing, setPrinting] = useState(false);
  const me = useStore(workspace, (s) => s.me?.user.display_name ?? "");
  const [view, setView] = useState("all");
  const active = (settings.data?.forms ?? []).filter((f) => f.active);
  const expense = active.find(isExpenseForm);
  const areas: Area[] = [
    "docs",
    "lines",
    "leave",
    ...(holds(perms, "MANAGE_APPROVAL_FORMS") ? (["forms"] as const) : []),
  ];
  if (!enabled)
    return (
      <section className="qm-view" aria-label={A.title}>
        <h1>{A.title}</h1>
        <p>{A.disabled}</p>
      </section>
    );
  return (
    <section className="qm-view" aria-label={A.title}>
      <header className="qm-view-head">
        <h1>{A.title}</h1>
        <button type="button" onClick={raiseSync}>
          {A.refresh}
        </button>
        {active.length > 0 && expense && (
          <button type="button" onClick={() => setDraft({ formId: expense.id, quick: true })}>
            {A.quickExpense}
          </button>
        )}
        {active.length > 0 && (
          <button type="button" onClick={() => setPicking(true)}>
            {A.newDoc}
          </button>
        )}
      </header>
      <div className="qw-tabs" role="tablist">
        {areas.map((a) => (
          <button key={a} type="button" role="tab" aria-selected={area === a} onClick={() => setArea(a)}>
            {A.areas[a]}
          </button>
        ))}
      </div>
      <Boundary key={area}>
        {settings.loading && !settings.data && <p>{KIT.loading}</p>}
        {settings.error && <p className="qw-error">{settings.error}</p>}
        {area === "docs" && (
          <>
            {settings.data && active.length === 0 && <p>{A.noForms}</p>}
            <DocumentsArea view={view} setView={setView} settings={settings.data} onResubmit={setDraft} />
          </>
        )}
        {area === "lines" && settings.data && <LinesArea settings={settings.data} />}
        {area === "leave" && (
          <LeaveArea
            history={<DocumentsArea view="leave" settings={settings.data} onResubmit={setDraft} />}
            onRequest={() => {
              const leave = active.find((f) => f.kind === "leave");
              if (leave) setDraft({ formId: leave.id });
            }}
          />
        )}
        {area === "forms" && settings.data && <FormsArea settings={settings.data} />}
      </Boundary>
      {picking && (
        <FormPicker
          forms={active}
          onClose={() => setPicking(false)}
          onPick={(d) => {
            setPicking(false);
            setDraft(d);
          }}
          onPrint={() => {
            setPicking(false);
            setPrinting(true);
          }}
        />
      )}
      {printing && <PrintForm name={me} onClose={() => setPrinting(false)} />}
      {draft && settings.data && (
        <NewDocument
          settings={settings.data}
          start={draft}
          onClose={() => setDraft(null)}
          onSubmitted={() => {
            setDraft(null);
            setArea("docs");
            setView("mine");
          }}
        />
      )}
    </section>
  );
}

const PAGE = 30;

function DocumentsArea({
  view,
  setView,
  settings,
  onResubmit,
}: {
  view: string;
  /** without it the list keeps its view and shows no filter */
  setView?: (v: string) => void;
  settings: ApprovalSettings | null;
  onResubmit: (d: DraftStart) => void;
}) {
  const meId = useStore(workspace, (s) => s.me?.user.id ?? "");
  const [q, setQ] = useState("");
  const [offset, setOffset] = useState(0);
  const [open, setOpen] = useState<string | null>(null);
  const list = useDocuments(view, q, offset);
  const kinds = useMemo(() => new Map(LEAVE_KINDS), []);
  const items = list.data?.items ?? [];
  const badge = (d: ApprovalDocument) => {
    if (d.status === "pending" && d.approvers[d.current_step - 1] === meId) return A.myTurn;
    if (d.status === "approved" && d.executors.includes(meId) && !d.executed_by.includes(meId)) return A.toExecute;
    return STATUS_LABEL[d.status];
  };
  return (
    <section>
      <div className="qw-row">
        {setView && (
          <Select
            label={A.view}
            value={view}
            onChange={(v) => {
              setView(v);
              setOffset(0);
            }}
            options={VIEWS}
          />
        )}
        <Search
          label={A.search}
          value={q}
          onChange={(v) => {
            setQ(v);
            setOffset(0);
          }}
        />
      </div>
      {list.loading && !list.data && <p>{KIT.loading}</p>}
      {list.error && <p className="qw-error">{list.error}</p>}
      {list.data && items.length === 0 && <p>{q.trim() ? A.emptySearch : view === "inbox" ? A.emptyInbox : A.empty}</p>}
      <ul className="qw-list" aria-label={A.areas.docs}>
        {items.map((d) => (
          <li key={d.id} data-testid="approval-doc">
            <button type="button" className="link" onClick={() => setOpen(d.id)}>
              <span>
                {d.document_no} · {d.form_name} · {d.requester_name} {relativeTime(d.updated_at, Date.now())}
              </span>{" "}
              <b>{d.title}</b> <span className="vq-badge">{badge(d)}</span>
              {d.leave_kind && (
                <span>
                  {" "}
                  {kinds.get(d.leave_kind) ?? d.leave_kind} · {d.start_date}
                  {d.end_date && d.end_date !== d.start_date ? " ~ " + d.end_date : ""}
                  {typeof d.units === "number" ? DETAIL.days(d.units / 2) : ""}
                </span>
              )}
              <span className="qw-hint">
                {" "}
                {d.approver_names
                  .map((n, i) => (i === d.current_step - 1 && d.status === "pending" ? `[${n}]` : n))
                  .join(" → ")}
              </span>
            </button>
          </li>
        ))}
      </ul>
      <div className="qw-row">
        {offset > 0 && (
          <button type="button" className="secondary" onClick={() => setOffset(Math.max(0, offset - PAGE))}>
            {A.prev}
          </button>
        )}
        {list.data?.more && (
          <button type="button" className="secondary" onClick={() => setOffset(offset + PAGE)}>
            {A.next}
          </button>
        )}
      </div>
      {open && settings && (
        <DocumentDetail
          id={open}
          settings={settings}
          onClose={() => setOpen(null)}
          onResubmit={(d) => {
            setOpen(null);
            onResubmit(d);
          }}
        />
      )}
    </section>
  );
}
