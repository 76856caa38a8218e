import { useCallback, useEffect, useState } from "react";
import { fetchEvidence, NAME_TAKEN } from "../data/approval";
import { base64ToBytes } from "../contract/bridge";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { Status } from "../ui/kit";
import { useChange } from "../data/query";
import { Dialog } from "../ui/Dialog";
import { Input } from "../ui/Field";
import { KIT } from "../ui/texts";
import { PdfViewer } from "../preview";
import type { DraftStart } from "./Drafting";
import { PURCHASE_TERMS, groupSections, layoutOf } from "./layouts";
import {
  EXPENSE_FORM_ID,
  LEAVE_KINDS,
  STATUS_LABEL,
  type ApprovalDocument,
  type ApprovalSettings,
  type FormField,
} from "./model";
import { decide, exclusionsLine, readExclusions, useDocument } from "./requests";
import { A, DETAIL } from "./texts";
import { Voucher } from "./Voucher";

const TIME = new Intl.DateTimeFormat("ko-KR", { dateStyle: "medium", timeStyle: "short" });
/** A record's time as the reader reads it; one that cannot be read is shown as it came. */
const shownTime = (iso: string) => {
  const at = Date.parse(iso);
  return Number.isNaN(at) ? iso : TIME.format(at);
};

export function DocumentDetail({
  id,
  settings,
  onClose,
  onResubmit,
}: {
  id: string;
  settings: ApprovalSettings;
  onClose: () => void;
  onResubmit: (d: DraftStart) => void;
}) {
  const doc = useDocument(id);
  return (
    <Dialog form title={A.detail} onClose={onClose} wide>
      {doc.loading && !doc.data && <p>{KIT.loading}</p>}
      <Status error={doc.error} />
      {doc.data && <DocumentBody doc={doc.data} settings={settings} onResubmit={onResubmit} />}
    </Dialog>
  );
}

function DocumentBody({
  doc,
  settings,
  onResubmit,
}: {
  doc: ApprovalDocument;
  settings: ApprovalSettings;
  onResubmit: (d: DraftStart) => void;
}) {
  const meId = useStore(workspace, (s) => s.me?.user.id ?? "");
  const [comment, setComment] = useState("");
  const [refusal, setRefusal] = useState<string | null>(null);
  const action = useChange({ taken: NAME_TAKEN });
  const kinds = new Map(LEAVE_KINDS);
  const currentApprover = doc.status === "pending" && doc.approvers[doc.current_step - 1] === meId;
  const executor = doc.status === "approved" && doc.executors.includes(meId) && !doc.executed_by.includes(meId);
  const requester = doc.requester === meId;
  const last = doc.current_step >= doc.approvers.length;
  const act = (what: string) => void action.run(() => decide(doc.id, what, comment.trim()));
  const approverState = (i: number) => {
    const h = doc.history.find(
      (x) => x.actor === doc.approvers[i] && (x.action === "approve" || x.action === "reject"),
    );
    if (h) return { state: h.action === "approve" ? DETAIL.approved : DETAIL.rejected, at: h.at, comment: h.comment };
    if (doc.status === "pending") return { state: i === doc.current_step - 1 ? DETAIL.waiting : DETAIL.upcoming };
    return { state: DETAIL.ended };
  };
  return (
    <article>
      <p>
        {doc.document_no} · {doc.form_name} <span className="vq-badge">{STATUS_LABEL[doc.status]}</span>
      </p>
      <h3>{doc.title}</h3>
      <p className="qw-hint">{DETAIL.submitted(doc.department, doc.requester_name, shownTime(doc.created_at))}</p>
      {doc.leave_kind && (
        <p>
          {kinds.get(doc.leave_kind) ?? doc.leave_kind} · {doc.start_date}
          {doc.end_date && doc.end_date !== doc.start_date ? " ~ " + doc.end_date : ""}
          {typeof doc.units === "number" ? DETAIL.days(doc.units / 2) : ""}
        </p>
      )}
      {doc.leave_kind && doc.exclusions ? (
        <p className="qw-hint">{exclusionsLine(readExclusions(doc.exclusions))}</p>
      ) : null}
      {doc.form_id === EXPENSE_FORM_ID ? <Voucher doc={doc} /> : <Answers doc={doc} settings={settings} />}
      {doc.has_evidence && <Evidence id={doc.id} />}
      <section>
        <h4>{A.history}</h4>
        {/* each step names its own position */}
        <ol style={{ listStyle: "none", paddingLeft: 0 }}>
          {doc.approvers.map((a, i) => {
            const st = approverState(i);
            return (
              <li key={`${a}:${i}`}>
                {i + 1}. {doc.approver_names[i] ?? A.deletedUser} · {st.state}
                {st.at ? " · " + shownTime(st.at) : ""}
                {st.comment ? " · " + st.comment : ""}
              </li>
            );
          })}
        </ol>
        {doc.executors.length > 0 && (
          <>
            <h4>{A.executors}</h4>
            <ul>
              {doc.executors.map((e, i) => {
                const h = doc.history.find((x) => x.actor === e && x.action === "execute");
                const state = h
                  ? DETAIL.executed(shownTime(h.at))
                  : doc.status === "approved"
                    ? DETAIL.toExecute
                    : doc.status === "pending"
                      ? DETAIL.afterApproval
                      : DETAIL.ended;
                return (
                  <li key={e}>
                    {doc.executor_names[i] ?? A.deletedUser} · {state}
                    {h?.comment ? " · " + h.comment : ""}
                  </li>
                );
              })}
            </ul>
          </>
        )}
        {doc.recipients.length > 0 && (
          <p>
            {A.recipients} {doc.recipient_names.join(", ")}
          </p>
        )}
        {doc.history
          .filter((h) => h.action === "withdraw")
          .map((h) => (
            <p key={h.at}>
              {DETAIL.withdrawn(shownTime(h.at))}
              {h.comment ? " · " + h.comment : ""}
            </p>
          ))}
      </section>
      {(currentApprover || executor || (requester && doc.status === "pending")) && (
        <Input
          label={currentApprover ? A.comment : executor ? A.executeNote : A.withdrawNote}
          multiline
          maxLength={2000}
          value={comment}
          onChange={(v) => {
            setComment(v);
            setRefusal(null);
          }}
        />
      )}
      <Status error={refusal ?? action.error} />
      <div className="vq-dialog-actions">
        {currentApprover && (
          <>
            <button
              type="button"
              className="secondary"
              disabled={action.busy || !comment.trim()}
              onClick={() => act("reject")}
            >
              {A.reject}
            </button>
            <button type="button" disabled={action.busy} onClick={() => act("approve")}>
              {last ? A.finalApprove : A.approve}
            </button>
          </>
        )}
        {executor && (
          <button type="button" disabled={action.busy} onClick={() => act("execute")}>
            {A.execute}
          </button>
        )}
        {requester && doc.status === "pending" && (
          <button type="button" disabled={action.busy} onClick={() => act("withdraw")}>
            {A.withdraw}
          </button>
        )}
        {requester && (doc.status === "rejected" || doc.status === "withdrawn") && (
          <button
            type="button"
            onClick={() => {
              const form = settings.forms.find((f) => f.id === doc.form_id && f.active);
              if (!form) setRefusal(A.inactiveForm);
              else onResubmit({ formId: form.id, from: doc });
            }}
          >
            {A.again}
          </button>
        )}
      </div>
    </article>
  );
}

/** The answered fields of a document, in the form's sections, then the body. */
function Answers({ doc, settings }: { doc: ApprovalDocument; settings: ApprovalSettings }) {
  const form = settings.forms.find((f) => f.id === doc.form_id);
  const layout = layoutOf(
    form ?? { id: doc.form_id, kind: doc.leave_kind ? "leave" : "general", original_number: doc.original_number },
    doc.leave_kind ?? undefined,
  );
  const rows = [...new Set(doc.answers.map((a) => a.row))].sort((a, b) => a - b);
  return (
    <div>
      {rows.map((row) => {
        const answered = doc.answers.filter((a) => a.row === row && a.value.trim() !== "");
        const fields: FormField[] = answered.map((a) => ({
          label: a.label,
          kind: a.kind ?? "text",
          required: false,
          section: a.section ?? null,
        }));
        return groupSections(fields, layout).map((sec) => (
          <section key={`${row}:${sec.title}`}>
            <h4>
              {sec.title}
              {rows.length > 1 && sec.title !== PURCHASE_TERMS ? ` ${row}` : ""}
            </h4>
            <dl className="vq-facts">
              {sec.fields.map((f) => (
                <div key={f.label} style={{ display: "contents" }}>
                  <dt>{f.label}</dt>
                  <dd>{answered.find((a) => a.label === f.label)?.value}</dd>
                </div>
              ))}
            </dl>
          </section>
        ));
      })}
      <section>
        <h4>{layout.body}</h4>
        <p style={{ whiteSpace: "pre-wrap" }}>{doc.body}</p>
      </section>
    </div>
  );
}

/** The evidence as loaded: its bytes for the viewer and an object address for the download or image. */
type Loaded = { bytes: Uint8Array; url: string; pdf: boolean };

function Evidence({ id }: { id: string }) {
  const [open, setOpen] = useState(false);
  const [file, setFile] = useState<Loaded | null>(null);
  const action = useChange({ taken: NAME_TAKEN });
  // each load replaces the address of the one before, which is released with it
  useEffect(() => (file ? () => URL.revokeObjectURL(file.url) : undefined), [file]);
  const bytes = useCallback(() => Promise.resolve(file?.bytes ?? new Uint8Array()), [file]);
  const load = () =>
    action.run(async () => {
      const a = await fetchEvidence(id);
      const type = a.content_type;
      const data = base64ToBytes(a.data);
      const url = URL.createObjectURL(new Blob([data as BlobPart], { type }));
      setFile({ bytes: data, url, pdf: type === "application/pdf" });
      setOpen(true);
    });
  return (
    <section>
      <button type="button" className="secondary" onClick={() => (open ? setOpen(false) : void load())}>
        {open ? A.evidenceClose : A.evidenceOpen}
      </button>
      <Status error={action.error} />
      {open && file && (
        <div>
          {file.pdf ? (
            <PdfViewer
              load={bytes}
              compact
              actions={
                <a href={file.url} download={DETAIL.evidenceFile(id)}>
                  {A.evidenceDownload}
                </a>
              }
            />
          ) : (
            <img src={file.url} alt={DETAIL.evidence} style={{ maxWidth: "100%" }} />
          )}
        </div>
      )}
    </section>
  );
}
