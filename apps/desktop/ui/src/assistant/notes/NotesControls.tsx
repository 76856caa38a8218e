// The call's meeting-notes button: without a note it invites the agent, with one it opens the
// note's menu (captions, languages, the record, ending it).
import { useState } from "react";
import { useStore } from "../../store/store";
import { errorText } from "../../contract/errors";
import { Dialog } from "../../ui/Dialog";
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

const N = {
  invite: "AI 회의록 비서 부르기",
  button: "AI 회의록",
  summarizing: "AI 회의록을 쓰는 중",
  inviteBefore: "통화에 참여한 사람마다 ",
  inviteBold: "누가 무슨 말을 했는지",
  inviteAfter: " 받아 적고, 통화가 끝나면 화자별로 정리한 회의록을 이 채널에 올립니다.",
  inviteNote:
    "모두의 화면에 기록 중이라고 표시됩니다. 음성은 저장하지 않고 글자만 남깁니다. 마이크를 끄면 그동안의 말은 기록되지 않습니다.",
  cancel: "취소",
  call: "부르기",
  menu: "AI 회의록 · 듣는 중",
  captions: "실시간 자막",
  captionLang: "자막 언어",
  asSpoken: "말한 그대로",
  captionHint: "다른 사람의 말을 이 언어로 번역해 자막으로 보여 줍니다",
  speakLang: "내가 말하는 언어",
  speakHint: "내 말을 받아 적을 때 쓰는 언어입니다",
  record: "지금까지의 기록 보기",
  end: "끝내고 회의록 올리기",
} as const;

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
          <div className="vq-dialog-actions">
            <button type="button" onClick={() => setOpen(null)}>
              {N.cancel}
            </button>
            <button
              type="button"
              onClick={() =>
                void startNote(channelId).then(
                  (answer) => {
                    applyNoteUpdate(answer);
                    setOpen(null);
                  },
                  (e: unknown) => setError(errorText(e)),
                )
              }
            >
              {N.call}
            </button>
          </div>
        </Dialog>
      )}
      {open === "menu" && held && (
        <div role="menu" aria-label={N.menu} className="qa-menu">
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
          <button type="button" role="menuitem" onClick={() => setOpen("record")}>
            {N.record}
          </button>
          {held.status === "live" && (
            <button
              type="button"
              role="menuitem"
              onClick={() => {
                setOpen(null);
                stopNote(held.id).then(applyNoteUpdate, (e: unknown) => setError(errorText(e)));
              }}
            >
              {N.end}
            </button>
          )}
        </div>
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
