import { useState } from "react";
import type { Member } from "../model/types";
import { FormDialog } from "./FormDialog";
import { DEFAULT_EMOJI, PRESETS, saveStatus, statusAction, type Expiry } from "./status";
import { EXPIRY_LABELS, ME as T } from "./texts";

/** The user's own status: an emoji and a text, or a ready-made one, and when it clears. */
export function StatusDialog({ me, onClose }: { me: Member; onClose: () => void }) {
  const had = !!(me.profile.status?.text || me.profile.status?.emoji);
  const [emoji, setEmoji] = useState(me.profile.status?.emoji ?? DEFAULT_EMOJI);
  const [text, setText] = useState(me.profile.status?.text ?? "");
  const [expiry, setExpiry] = useState<Expiry>("never");
  return (
    <FormDialog
      title={T.statusTitle}
      running={T.saving}
      run={() => saveStatus(statusAction(emoji, text, expiry, had, new Date()))}
      more={had ? [{ label: T.clearStatus, run: () => saveStatus({ kind: "clear" }) }] : []}
      onClose={onClose}
    >
      <div className="qm-toolbar">
        <input
          aria-label={T.emoji}
          value={emoji}
          size={3}
          onChange={(e) => setEmoji(e.currentTarget.value || DEFAULT_EMOJI)}
        />
        <input
          aria-label={T.statusText}
          placeholder={T.statusText}
          maxLength={100}
          value={text}
          onChange={(e) => setText(e.currentTarget.value)}
        />
      </div>
      <ul className="qm-list">
        {PRESETS.map(([e, t, x]) => (
          <li key={t}>
            <button
              type="button"
              onClick={() => {
                setEmoji(e);
                setText(t);
                setExpiry(x);
              }}
            >
              {e} {t} — {EXPIRY_LABELS[x]}
            </button>
          </li>
        ))}
      </ul>
      <label>
        {T.expiry}
        <select value={expiry} onChange={(e) => setExpiry(e.currentTarget.value as Expiry)}>
          {(Object.keys(EXPIRY_LABELS) as Expiry[]).map((k) => (
            <option key={k} value={k}>
              {EXPIRY_LABELS[k] + (k === "never" ? "" : T.after)}
            </option>
          ))}
        </select>
      </label>
    </FormDialog>
  );
}
