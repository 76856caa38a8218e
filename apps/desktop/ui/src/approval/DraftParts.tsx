// The sections of a document being written: its approval line, its leave days and their
// preview, its evidence file, and the voucher's receipt lines at its foot.
import { Status } from "../ui/kit";
import { Input, Select } from "../ui/Field";
import { KIT } from "../ui/texts";
import type { Draft, Evidence } from "./draft";
import { sameLine } from "./Designer";
import { LEAVE_KINDS, type ApprovalSettings } from "./model";
import { amountLine } from "./numerals";
import { exclusionsLine } from "./requests";
import { A, DRAFT } from "./texts";

export function LineSection({
  draft,
  lines,
  onDesign,
}: {
  draft: Draft;
  lines: ApprovalSettings["lines"];
  onDesign: () => void;
}) {
  const { line, setLine, fixed, route, writer } = draft;
  const chosen = lines.find((l) => sameLine(l, line))?.id ?? "";
  return (
    <section aria-label={DRAFT.lineRegion}>
      <div className="qw-row">
        <Select
          label={A.savedLine}
          value={chosen}
          onChange={(id) => {
            const l = lines.find((x) => x.id === id);
            if (l)
              setLine({
                approvers: fixed ? line.approvers : l.approvers,
                executors: l.executors,
                recipients: l.recipients,
              });
          }}
          options={[["", A.direct], ...lines.map((l) => [l.id, (l.favorite ? "★ " : "") + l.name] as const)]}
        />
        <button type="button" className="secondary" onClick={onDesign}>
          {A.designLine}
        </button>
      </div>
      {route ? (
        <p>
          {route.roles.join(" → ")}
          {route.approvers.length === 0 ? DRAFT.routeUnresolved : ""}
          {line.approvers.length < route.roles.length
            ? DRAFT.routeCount(line.approvers.length, route.roles.length)
            : ""}
        </p>
      ) : null}
      <ol>
        {line.approvers.map((id, i) => (
          <li key={id}>{DRAFT.step(i + 1, writer.nameOf(id))}</li>
        ))}
      </ol>
      {fixed && <p className="qw-hint">{A.fixedLine}</p>}
      <p>
        {DRAFT.executors}
        {line.executors.map(writer.nameOf).join(", ") || DRAFT.none}
      </p>
      <p>
        {DRAFT.recipients}
        {line.recipients.map(writer.nameOf).join(", ") || DRAFT.none}
      </p>
      {draft.refusal === A.invalidLine && <p className="qw-error">{A.invalidLine}</p>}
    </section>
  );
}

export function LeaveSection({ leave }: { leave: NonNullable<Draft["leave"]> }) {
  const { days, setDays, half, deducting, preview } = leave;
  return (
    <section aria-label={DRAFT.leaveRegion}>
      <Select
        label={A.leaveKind}
        value={days.kind}
        onChange={(kind) => setDays((l) => ({ ...l, kind }))}
        options={LEAVE_KINDS}
      />
      {half ? (
        <Input
          label={A.leaveDay}
          type="date"
          value={days.start}
          onChange={(v) => setDays((l) => ({ ...l, start: v, end: v }))}
        />
      ) : (
        <>
          <Input
            label={A.start}
            type="date"
            value={days.start}
            onChange={(v) =>
              setDays((l) => ({ ...l, start: v, end: !l.end || l.end === l.start || l.end < v ? v : l.end }))
            }
          />
          <Input label={A.end} type="date" value={days.end} onChange={(v) => setDays((l) => ({ ...l, end: v }))} />
        </>
      )}
      <p className="qw-hint">{A.leaveHint1}</p>
      <p className="qw-hint">{A.leaveHint2}</p>
      {leave.asked && preview.loading && <p>{KIT.loading}</p>}
      {preview.data && (
        <div data-testid="leave-preview">
          <p>{DRAFT.asked(preview.data.units / 2, deducting)}</p>
          {preview.data.periods.map((p) => (
            <p key={p.year}>
              {DRAFT.period(p.year, p.units / 2, p.available / 2)}
              {deducting && p.units > p.available ? DRAFT.short : ""}
            </p>
          ))}
          <p>{exclusionsLine(preview.data.exclusions)}</p>
        </div>
      )}
      <Status error={preview.error} />
    </section>
  );
}

const sizeOf = (bytes: number) =>
  bytes > 4_194_304
    ? DRAFT.tooLarge(bytes)
    : bytes >= 1024 * 1024
      ? `${(bytes / 1024 / 1024).toFixed(1)}MB`
      : `${Math.ceil(bytes / 1024)}KB`;

export function EvidenceBlock({
  required,
  evidence,
  onChange,
  hadEvidence,
  problem,
}: {
  required: boolean;
  evidence: Evidence | null;
  onChange: (e: Evidence | null) => void;
  hadEvidence: boolean;
  problem: string | null;
}) {
  const id = "qw-evidence-file";
  return (
    <section aria-label={DRAFT.evidenceRegion}>
      <h4>
        {required ? DRAFT.doctorsNote : DRAFT.evidence}{" "}
        <span className="vq-badge">{required ? DRAFT.required : DRAFT.optional}</span>
      </h4>
      <p className="qw-hint">{DRAFT.evidenceReaders}</p>
      {evidence ? (
        <p>
          {evidence.name} · {sizeOf(evidence.size)}
        </p>
      ) : (
        <p>{DRAFT.attachEvidence}</p>
      )}
      <p className="qw-hint">{DRAFT.evidenceKinds}</p>
      {hadEvidence && !evidence && <p className="qw-hint">{DRAFT.attachAgain}</p>}
      <label htmlFor={id} className="button secondary">
        {evidence ? DRAFT.replaceFile : DRAFT.chooseFile}
      </label>
      <input
        id={id}
        type="file"
        hidden
        accept=".pdf,.png,.jpg,.jpeg"
        onChange={(e) => {
          const f = e.target.files?.[0];
          e.target.value = "";
          if (f) onChange({ name: f.name, size: f.size, file: f });
        }}
      />
      {evidence && (
        <button type="button" className="secondary" onClick={() => onChange(null)}>
          {DRAFT.detach}
        </button>
      )}
      {problem && <p className="qw-error">{problem}</p>}
    </section>
  );
}

export function VoucherFoot({ sum, today, receiver }: { sum: number; today: string; receiver: string }) {
  return (
    <div className="qw-voucher-foot">
      {sum > 0 && <p>{amountLine(sum)}</p>}
      <p>
        {DRAFT.receivedOn}
        {today}
      </p>
      <p>
        {DRAFT.receiver}
        {receiver || DRAFT.requester}
      </p>
    </div>
  );
}
