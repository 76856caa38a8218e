// The forward dialog: the message as it will travel, the targets to pick, and the sending
// one target after another.
import { useMemo, useState } from "react";
import { forwardMessage } from "../data/conversation";
import { errorText } from "../contract/errors";
import { has } from "../model/permissions";
import type { Attachment, Message } from "../model/types";
import { useStore } from "../store/store";
import { blockedStore, invokeAndApply, myPermissions, workspace } from "../store/workspace";
import { Dialog } from "../ui/Dialog";
import { ErrorLine } from "../ui/ErrorLine";
import { useExpiryClock } from "./Album";
import { forwardContent, forwardTargets, rankTargets, type ForwardTarget } from "./forward";
import { FWD, T } from "./texts";

const timeOf = new Intl.DateTimeFormat("ko-KR", { dateStyle: "medium", timeStyle: "short" });

/** Sends the message to one target, opening the direct message first when needed. */
const NO_FILES: Attachment[] = [];

async function forwardTo(m: Message, t: ForwardTarget, includeFiles: boolean): Promise<void> {
  let channelId = t.channelId;
  if (!channelId && t.userId) channelId = (await invokeAndApply("open_dm", { userId: t.userId })).id;
  if (!channelId) return;
  await forwardMessage(m, channelId, includeFiles);
}

export function ForwardDialog({ message: live, onClose }: { message: Message; onClose: () => void }) {
  // the version the user opened the dialog on: an edit or deletion after that refuses the forward
  const [message] = useState(live);
  const channels = useStore(workspace, (s) => s.channels);
  const members = useStore(workspace, (s) => s.members);
  const meId = useStore(workspace, (s) => s.me?.user.id ?? "");
  const startDms = useStore(workspace, (s) => has(myPermissions(s), "START_DMS"));
  const blocked = useStore(blockedStore, (s) => s.users);
  const current = useStore(workspace, (s) => s.messages[message.channel_id]?.find((m) => m.id === message.id));
  // an attachment that expires while the dialog is open stops the files from going
  const now = useExpiryClock(message.attachments ?? NO_FILES);
  const content = useMemo(() => forwardContent(message, now), [message, now]);
  const [withFiles, setWithFiles] = useState(content.files_mode === "optional" || content.files_mode === "fixed");
  const [query, setQuery] = useState("");
  const [shown, setShown] = useState<number>(FWD.page);
  const [picked, setPicked] = useState<Set<string>>(new Set());
  const [sent, setSent] = useState<Set<string>>(new Set());
  const [failures, setFailures] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState<number | null>(null);

  const all = useMemo(
    () => forwardTargets({ channels, members, meId, blocked, startDms, sourceId: message.channel_id }),
    [channels, members, meId, blocked, startDms, message.channel_id],
  );
  const ranked = useMemo(() => rankTargets(all, query), [all, query]);
  const files = withFiles && content.files_mode !== "expired" && content.files.length > 0;
  const chosen = all.filter((t) => picked.has(t.key) && !sent.has(t.key));
  const lacking = files && chosen.some((t) => !t.attach);

  const send = async () => {
    const now = current ?? message;
    if (now.deleted || (now.edited_at ?? null) !== (message.edited_at ?? null)) {
      setError(FWD.changed);
      return;
    }
    if (content.text === "" && !files) {
      setError(FWD.nothing);
      return;
    }
    setBusy(true);
    setError(null);
    const failed: string[] = [];
    const ok = new Set(sent);
    for (const t of chosen) {
      try {
        await forwardTo(message, t, files);
        ok.add(t.key);
        setSent(new Set(ok));
      } catch (e) {
        failed.push(`${t.name} · ${errorText(e)}`);
      }
    }
    setBusy(false);
    setFailures(failed);
    if (failed.length === 0) setDone(ok.size);
  };

  if (done !== null)
    return (
      <Dialog title={FWD.title} onClose={onClose}>
        <h2>{FWD.title}</h2>
        <p role="status">{FWD.done(done)}</p>
        <div className="vq-dialog-actions">
          <button type="button" onClick={onClose}>
            {FWD.ok}
          </button>
        </div>
      </Dialog>
    );

  return (
    <Dialog title={FWD.title} onClose={onClose}>
      <h2>{FWD.title}</h2>
      <blockquote className="vq-evidence">
        <p>
          <b>{FWD.origin(content.origin.name)}</b> <time>{timeOf.format(Date.parse(content.origin.at))}</time>
        </p>
        {content.text && <p>{content.text}</p>}
        {files && <p>{content.files.join(", ")}</p>}
      </blockquote>
      {content.files_mode === "expired" ? (
        <p className="vq-hint">{FWD.expired}</p>
      ) : (
        content.files.length > 0 && (
          <label>
            <input
              type="checkbox"
              checked={withFiles}
              disabled={content.files_mode === "fixed"}
              onChange={(e) => setWithFiles(e.target.checked)}
            />
            {FWD.withFiles(content.files.length)}
          </label>
        )
      )}
      {content.direct && <p className="vq-hint">{FWD.direct}</p>}
      <p className="vq-hint">{FWD.note}</p>
      <input
        value={query}
        placeholder={FWD.search}
        aria-label={FWD.search}
        onChange={(e) => {
          setQuery(e.target.value);
          setShown(FWD.page);
        }}
      />
      {all.length === 0 ? (
        <p className="vq-hint">{FWD.none}</p>
      ) : (
        <ul
          className="vq-forward-targets"
          onScroll={(e) => {
            const el = e.currentTarget;
            if (el.scrollTop + el.clientHeight >= el.scrollHeight - 40) setShown((n) => n + FWD.page);
          }}
        >
          {ranked.slice(0, shown).map((t) => {
            const disabled = (files && !t.attach) || sent.has(t.key);
            return (
              <li key={t.key}>
                <label>
                  <input
                    type="checkbox"
                    checked={picked.has(t.key)}
                    disabled={disabled && !picked.has(t.key)}
                    onChange={(e) => {
                      const next = new Set(picked);
                      if (e.target.checked) next.add(t.key);
                      else next.delete(t.key);
                      setPicked(next);
                    }}
                  />
                  {t.name} <span className="vq-hint">{t.detail}</span>
                  {files && !t.attach && <span className="vq-tag">{FWD.noAttach}</span>}
                  {sent.has(t.key) && <span className="vq-tag">{FWD.sent}</span>}
                </label>
              </li>
            );
          })}
        </ul>
      )}
      {lacking && <p className="vq-error">{FWD.uncheckNoAttach}</p>}
      {failures.map((f) => (
        <p key={f} className="vq-error">
          {f}
        </p>
      ))}
      <ErrorLine text={error} />
      <div className="vq-dialog-actions">
        <button type="button" className="secondary" onClick={onClose}>
          {T.cancel}
        </button>
        <button type="button" disabled={busy || chosen.length === 0 || lacking} onClick={() => void send()}>
          {busy ? FWD.sending : chosen.length === 0 ? FWD.pick : FWD.send(chosen.length)}
        </button>
      </div>
    </Dialog>
  );
}
