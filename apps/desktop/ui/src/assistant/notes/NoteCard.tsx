// Meeting-notes cards: a message whose embed address is "qm-voice-note:" and a note id shows a
// card that reads that note and opens its record.
import { useState } from "react";
import { errorText } from "../../contract/errors";
import { readNoteById } from "./api";
import { RecordDialog } from "./RecordDialog";
import { voiceNoteIds } from "./record";
import { readNote, type VoiceNote } from "./store";
import { NOTE_CARD as C } from "../texts";

export { voiceNoteIds } from "./record";

function NoteCard({ noteId }: { noteId: string }) {
  const [note, setNote] = useState<VoiceNote | null>(null);
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const open = () => {
    setBusy(true);
    setError("");
    readNoteById(noteId).then(
      (v) => {
        setBusy(false);
        const n = readNote(v);
        if (n) setNote(n);
        else setError(errorText(C.unreadable));
      },
      (e: unknown) => {
        setBusy(false);
        setError(errorText(e));
      },
    );
  };
  return (
    <div className="qv-note-card" data-testid="voice-note-card" data-note-id={noteId}>
      <button type="button" disabled={busy} onClick={open}>
        {C.open}
      </button>
      <span className="qv-hint">{C.detail}</span>
      {error && <p role="alert">{error}</p>}
      {note && <RecordDialog channelId={note.channel_id} given={note} onClose={() => setNote(null)} />}
    </div>
  );
}

/** The meeting-notes cards of one message's embeds (none when it has no such embed). */
export function VoiceNoteCards({ embeds }: { embeds: readonly unknown[] | null | undefined }) {
  const ids = voiceNoteIds(embeds);
  if (ids.length === 0) return null;
  return (
    <>
      {ids.map((id) => (
        <NoteCard key={id} noteId={id} />
      ))}
    </>
  );
}
