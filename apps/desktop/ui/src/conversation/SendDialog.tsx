import { useRef, useState } from "react";
import { errorText } from "../contract/errors";
import { Dialog } from "../ui/Dialog";
import { ErrorLine } from "../ui/ErrorLine";
import { useStore } from "../store/store";
import { sendFiles, sendPhotos, uploadLimit, type PhotoProgress, type SendTarget } from "./fileSend";
import { decideMode, isInlineImage, photoBatches, type Mode, type Pending } from "./sending";
import { fileSize } from "../model/preview";
import { PickedThumb } from "./PickedThumb";
import { assistantStatus } from "../store/assistant";
import { fileKind } from "../model/assistantFiles";
import { LINES, T } from "./texts";

export interface Rights {
  isDm: boolean;
  canUpload: boolean;
  canSendDirect: boolean;
}

/** The dialog that sends picked files, by server upload or directly, with an optional message. */
export function SendDialog({
  label,
  target,
  rights,
  files,
  draft,
  onAdd,
  onRemove,
  onClose,
}: {
  /** The room: "#" + channel name, or "@" + the person's name. */
  label: string;
  target: SendTarget;
  rights: Rights;
  files: Pending[];
  draft: string;
  onAdd: () => void;
  onRemove: (token: string) => void;
  onClose: (sent: boolean) => void;
}) {
  const title = T.sendFilesTitle(label, !!target.threadId);
  const limit = useStore(uploadLimit, (s) => s.bytes);
  const decision = decideMode({ files, uploadLimit: limit, ...rights });
  const askable =
    useStore(assistantStatus, (s) => s.enabled) &&
    files.some((f) => fileKind({ filename: f.name, size: f.size, content_type: f.content_type }) === "document");
  const [chosen, setChosen] = useState<Mode | null>(null);
  const mode = chosen && decision[chosen] ? chosen : decision.preferred;
  const [text, setText] = useState(draft);
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<string | null>(null);
  const [warning, setWarning] = useState<string | null>(null);
  const photos = useRef<PhotoProgress>({ uploaded: {}, posted: new Set() });
  const stop = useRef(false);
  const allPhotos = files.length > 0 && files.every(isInlineImage);
  const total = files.reduce((n, f) => n + f.size, 0);
  const retrying = photos.current.posted.size > 0;

  const send = async () => {
    if (!mode || busy) return;
    setBusy(true);
    setWarning(null);
    stop.current = false;
    try {
      if (mode === "server" && allPhotos) {
        await sendPhotos(target, files, text, photos.current, {
          progress: setStatus,
          stopped: () => stop.current,
        });
      } else {
        await sendFiles(target, files, mode, text);
      }
      onClose(true);
    } catch (e) {
      // the photos that went leave the set; what stays is what a retry sends
      const posted = photos.current.posted;
      const sent = files.filter((f) => posted.has(f.token));
      setWarning(posted.size > 0 ? T.photoFailed(posted.size, files.length - sent.length, errorText(e)) : errorText(e));
      for (const f of sent) onRemove(f.token);
      setStatus(null);
    } finally {
      setBusy(false);
    }
  };

  const sendLabel = retrying ? T.resendPhotos : mode === "p2p" ? T.sendDirect : T.sendServer;
  return (
    <Dialog title={title} onClose={() => !busy && onClose(false)}>
      <h2>{title}</h2>
      {allPhotos && files.length > 10 && (
        <p className="vq-hint">{status ?? T.photoNote(files.length, photoBatches(files.length).length)}</p>
      )}
      {status && !(allPhotos && files.length > 10) && <p className="vq-hint">{status}</p>}
      <ul className="vq-send-files">
        {files.map((f) => (
          <li key={f.token}>
            <PickedThumb file={f} />
            <span>{f.name}</span>{" "}
            <span className={mode === "server" && f.size > limit ? "vq-error" : "vq-hint"}>{fileSize(f.size)}</span>
            <button type="button" className="link" disabled={busy} onClick={() => onRemove(f.token)}>
              {T.remove}
            </button>
          </li>
        ))}
      </ul>
      <button type="button" className="secondary" disabled={busy} onClick={onAdd}>
        {T.addFiles}
      </button>
      {target.threadId && target.alsoInChannel && <p className="vq-hint">{T.alsoSend(label)}</p>}
      {decision.choose && (
        <div className="vq-send-modes" role="radiogroup">
          {(
            [
              ["p2p", T.direct, decision.p2p ? T.directNote : T.directUnavailable],
              [
                "server",
                T.server,
                !rights.canUpload ? T.noUpload : (decision.serverNote ?? (askable ? T.serverAskable : T.serverNote)),
              ],
            ] as const
          ).map(([m, name, note]) => (
            <label key={m} className={mode === m ? "active" : undefined}>
              <input
                type="radio"
                name="send-mode"
                checked={mode === m}
                disabled={!decision[m]}
                onChange={() => setChosen(m)}
              />
              <b>{name}</b> <span className="vq-hint">{note}</span>
            </label>
          ))}
        </div>
      )}
      {mode === "p2p" && files.some(isInlineImage) && <p className="vq-hint">{T.directImages}</p>}
      {decision.refusal && (
        <p className="vq-error" role="alert">
          {decision.refusal}
        </p>
      )}
      <ErrorLine text={warning} />
      <label className="vq-field">
        {T.messageOptional}
        <textarea value={text} placeholder={T.messagePlaceholder} onChange={(e) => setText(e.target.value)} />
      </label>
      <div className="vq-dialog-actions">
        {busy && allPhotos ? (
          <button type="button" className="secondary" onClick={() => (stop.current = true)}>
            {T.stop}
          </button>
        ) : (
          <button type="button" className="secondary" disabled={busy} onClick={() => onClose(false)}>
            {T.cancel}
          </button>
        )}
        <button type="button" disabled={!mode || busy} onClick={() => void send()}>
          {busy ? T.sendingFiles : LINES.sendSummary(sendLabel, files.length, fileSize(total))}
        </button>
      </div>
    </Dialog>
  );
}
