// The call's meeting-notes button: without a note it invites the agent, with one it opens the
// note's menu (captions, languages, the record, ending it).
import { useState } from "react";
import { useStore } from "../../store/store";
import { errorText } from "../../contract/errors";
import { Dialog } from "../../ui/Dialog";
import { Menu } from "../../ui/Menu";
import { ConfirmFooter } from "../../ui/Button";
import { assistantStatus } from "../../store/assistant";
import { applyNoteUpdate, notesStore } from "./store";
import { startNote, stopNote } from "./api";
import {
  CAPTIONS_KEY,
  CAPTION_LANG_KEY,
  SPEAK_LANG_KEY,
  captionLang,
  captionsOn,
  notesPrefs,
  speakChoices,
  speakLang,
} from "./prefs";
import { RecordDialog } from "./RecordDialog";
import { CONTROLS as N } from "./texts";

export function NotesControls({ channelId, canConnect }: { channelId: string; canConnect: boolean }) {
  const enabled = useStore(assistantStatus, (s) => s.enabled && s.voice_notes);
  const languages = useStore(assistantStatus, (s) => s.languages);
  const note = useStore(notesStore, (s) => s.byChannel[channelId]);
  const [open, setOpen] = useState<"invite" | "menu" | "record" | null>(null);
  const [error, setError] = useState("");
  useStore(notesPrefs, (p) => p.version);
  if (!enabled || !canConnect) return null;
  const held = note && (note.status === "live" || note.status === "summarizing") ? note : undefined;
  const label = !held ? N.invite : held.status === "summarizing" ? N.summarizing : N.button;
  const store = localStorage;
  const setPref = (key: string, value: string) => {
    store.setItem(key, value);
    notesPrefs.set((p) => ({ version: p.version + 1 }));
  };

  return (
    <span className="qa-notes-controls">
      <button type="button" onClick={() => setOpen(held ? "menu" : "invite")}>
        {label}
      </button>
      {open === "invite" && (
        <Dialog form title={N.invite} onClose={() => setOpen(null)}>
          <p>
            {N.inviteBefore}
            <strong>{N.inviteBold}</strong>
            {N.inviteAfter}
          </p>
          <p className="qa-note">{N.inviteNote}</p>
          {error && <p className="qa-error">{error}</p>}
          <ConfirmFooter
            action={N.call}
            onCancel={() => setOpen(null)}
            onConfirm={() =>
              void startNote(channelId).then(
                (answer) => {
                  applyNoteUpdate(answer);
                  setOpen(null);
                },
                (e: unknown) => setError(errorText(e)),
              )
            }
          />
        </Dialog>
      )}
      {open === "menu" && held && (
        <Menu
          label={N.menu}
          className="qm-menu qm-menu-down"
          onClose={() => setOpen(null)}
          items={[
            { label: N.record, run: () => setOpen("record") },
            {
              label: N.end,
              shown: held.status === "live",
              run: () => void stopNote(held.id).then(applyNoteUpdate, (e: unknown) => setError(errorText(e))),
            },
          ]}
        >
          <strong>{N.menu}</strong>
          <label>
            <input
              type="checkbox"
              checked={captionsOn(store)}
              onChange={(e) => setPref(CAPTIONS_KEY, e.target.checked ? "on" : "off")}
            />
            {N.captions}
          </label>
          <label title={N.captionHint}>
            {N.captionLang}
            <select value={captionLang(store)} onChange={(e) => setPref(CAPTION_LANG_KEY, e.target.value)}>
              <option value="">{N.asSpoken}</option>
              {languages.map((l) => (
                <option key={l.code} value={l.code}>
                  {l.name}
                </option>
              ))}
            </select>
          </label>
          <label title={N.speakHint}>
            {N.speakLang}
            <select value={speakLang(store)} onChange={(e) => setPref(SPEAK_LANG_KEY, e.target.value)}>
              {speakChoices(languages).map(([value, name]) => (
                <option key={value} value={value}>
                  {name}
                </option>
              ))}
            </select>
          </label>
        </Menu>
      )}
      {error && open !== "invite" && (
        <p className="qa-error" role="alert">
          {error}
        </p>
      )}
      {open === "record" && <RecordDialog channelId={channelId} onClose={() => setOpen(null)} />}
    </span>
  );
}
