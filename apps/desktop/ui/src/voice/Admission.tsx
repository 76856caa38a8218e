import { useState } from "react";
import { decide, saveAdmission, useAdmission, type AdmissionSettings, type QueueKind } from "../data/voice";
import { errorText } from "../contract/errors";
import type { Uuid } from "../model/types";
import { PersonPicker } from "../ui/PersonPicker";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { QUEUE_POLL_MS, waitingChannels } from "./admission";
import { nameOf } from "./people";
import { V } from "./texts";

/**
 * The sidebar's queue of people waiting for a moderator, per channel the user moderates; each
 * channel's queue is read again every 15 seconds while requests remain, and after each answer.
 */
export function ModerationQueue() {
  const key = useStore(workspace, (s) => waitingChannels(s).join(" "));
  if (!key) return null;
  const ids = key.split(" ");
  return (
    <div className="qv-queue">
      {ids.map((id) => (
        <ChannelQueue key={id} channelId={id} />
      ))}
    </div>
  );
}

function ChannelQueue({ channelId }: { channelId: Uuid }) {
  const s = useStore(workspace, (x) => x);
  const read = useAdmission(channelId, (a) =>
    a && a.queues.entry.length + a.queues.mic.length > 0 ? QUEUE_POLL_MS : false,
  );
  const [answered, setAnswered] = useState<ReadonlySet<string>>(new Set());
  const [error, setError] = useState("");
  const shown = (kind: QueueKind) => (read.data?.queues[kind] ?? []).filter((w) => !answered.has(w.id));
  const answer = (kind: QueueKind, id: string, approve: boolean) => {
    setAnswered((a) => new Set(a).add(id));
    setError("");
    decide(channelId, kind, id, approve).catch((e: unknown) => {
      // the request shows again as the queue's new read has it
      setAnswered((a) => new Set([...a].filter((x) => x !== id)));
      setError(errorText(e));
    });
  };
  const name = s.channels[channelId]?.name ?? "";
  const sections: [QueueKind, string][] = [
    ["mic", V.queueMic],
    ["entry", V.queueEntry],
  ];
  return (
    <>
      {sections.map(([kind, word]) =>
        shown(kind).length === 0 ? null : (
          <section key={kind} className="qv-queue-part" aria-label={`${name} · ${word}`}>
            <p>{`${name} · ${word}${V.queueRequests}${shown(kind).length}${V.people}`}</p>
            <ul>
              {shown(kind).map((w) => (
                <li key={w.id}>
                  {nameOf(s, w.user_id, V.member)}{" "}
                  <button type="button" className="secondary" onClick={() => answer(kind, w.id, false)}>
                    {V.deny}
                  </button>{" "}
                  <button type="button" onClick={() => answer(kind, w.id, true)}>
                    {V.approve}
                  </button>
                </li>
              ))}
            </ul>
          </section>
        ),
      )}
      {(error || read.error) && <p role="alert">{error || read.error}</p>}
    </>
  );
}

/** A channel's admission settings for its moderators; saving applies the answered record. */
export function AdmissionDialog({ channelId, onClose }: { channelId: Uuid; onClose: () => void }) {
  const ch = useStore(workspace, (s) => s.channels[channelId]);
  const read = useAdmission(channelId);
  const [edited, setForm] = useState<AdmissionSettings | null>(null);
  const form = edited ?? read.data?.settings ?? null;
  const [note, setNote] = useState("");
  const [saving, setSaving] = useState(false);
  const flag = (key: "enabled" | "mute_on_join" | "mic_approval", label: string, hint: string) =>
    form && (
      <label className="qv-flag">
        <input
          type="checkbox"
          checked={form[key]}
          onChange={(e) => setForm({ ...form, [key]: e.currentTarget.checked })}
        />
        {label} <span className="qv-hint">{hint}</span>
      </label>
    );
  const save = () => {
    if (!form) return;
    setSaving(true);
    setNote("");
    saveAdmission(channelId, form).then(onClose, (e: unknown) => {
      setSaving(false);
      setNote(errorText(e));
    });
  };
  return (
    <div className="qm-modal" role="dialog" aria-label={V.admission}>
      <h2>{V.admission}</h2>
      {flag("enabled", V.admission, V.admissionHint)}
      {form?.enabled && ch?.org_unit_id && <p className="qv-hint">{V.unitExempt}</p>}
      {form?.enabled && (
        <>
          <PersonPicker
            legend={V.exempt(form.exempt.length)}
            chosen={new Set(form.exempt)}
            onChange={(next) => setForm({ ...form, exempt: [...next] })}
          />
          <p className="qv-hint">{V.exemptHint}</p>
        </>
      )}
      {flag("mute_on_join", V.muteOnJoin, V.muteOnJoinHint)}
      {flag("mic_approval", V.micApproval, V.micApprovalHint)}
      {(note || read.error) && <p role="alert">{note || read.error}</p>}
      <footer>
        <button type="button" className="secondary" onClick={onClose}>
          {V.cancel}
        </button>
        <button type="button" disabled={!form || saving} onClick={save}>
          {V.save}
        </button>
      </footer>
    </div>
  );
}
