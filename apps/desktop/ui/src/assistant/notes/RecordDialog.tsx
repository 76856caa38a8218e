// The meeting record dialog (`RECORD_TEXTS.title`): the summary, and who said what with speaking statistics.
import { useState } from "react";
import { useStore } from "../../store/store";
import { errorText } from "../../contract/errors";
import { Dialog } from "../../ui/Dialog";
import { MessageText, useMentionContext } from "../../ui/MessageText";
import { notesStore, type VoiceNote } from "./store";
import { summarizeNote } from "./api";
import { groupCaptions } from "./captions";
import { clockText, speakerStats, speakingText, startText, summaryBody, transcriptText } from "./record";
import { RECORD_LINES, RECORD_TEXTS as R } from "../texts";

function header(note: VoiceNote, now: number): string {
  const live = note.status === "live";
  const last = note.lines.at(-1);
  const end = live ? now : last ? last.at + last.duration_ms : note.started;
  const speakers = new Set(note.lines.map((l) => l.user_id)).size;
  return (
    `${note.started ? startText(note.started) : ""} · ${clockText(end - note.started)} · ${RECORD_LINES.counts(speakers, note.lines.length)}` +
    (live ? R.live : "")
  );
}

function SummaryTab({ note }: { note: VoiceNote }) {
  const ctx = useMentionContext();
  const [error, setError] = useState("");
  if (note.status === "live") return <p>{R.liveNote}</p>;
  if (note.status === "summarizing") return <p>{R.summarizing}</p>;
  if (note.status === "failed")
    return (
      <div>
        <p role="alert">{R.failed + (note.error ? ": " + note.error : "") + R.kept}</p>
        <button type="button" onClick={() => void summarizeNote(note.id).catch((e: unknown) => setError(errorText(e)))}>
          {R.rewrite}
        </button>
        {error && <p className="qa-error">{error}</p>}
      </div>
    );
  if (note.lines.length === 0 && !note.summary) return <p>{R.noLinesNoSummary}</p>;
  const body = summaryBody(note.summary);
  return (
    <div>
      <MessageText text={body} ctx={ctx} />
      <button type="button" onClick={() => void navigator.clipboard.writeText(body)}>
        {R.copySummary}
      </button>
    </div>
  );
}

function SpeakersTab({ note }: { note: VoiceNote }) {
  const [only, setOnly] = useState<string | null>(null);
  const stats = speakerStats(note.lines);
  const lines = only ? note.lines.filter((l) => l.user_id === only) : note.lines;
  if (note.lines.length === 0) return <p>{note.status === "live" ? R.emptyLive : R.empty}</p>;
  const who = stats.find((s) => s.user_id === only);
  return (
    <div>
      <ul className="qa-speakers">
        {stats.map((s) => (
          <li key={s.user_id}>
            <button
              type="button"
              title={only === s.user_id ? R.everyone : R.onlyThis}
              aria-pressed={only === s.user_id}
              onClick={() => setOnly(only === s.user_id ? null : s.user_id)}
            >
              <span>{s.name}</span>
              <span className="qa-bar" style={{ width: `${s.share}%` }} />
              <span>
                {s.share}% · {speakingText(s.ms)} · {RECORD_LINES.lines(s.lines)}
              </span>
            </button>
          </li>
        ))}
      </ul>
      <button type="button" onClick={() => void navigator.clipboard.writeText(transcriptText(lines, note.started))}>
        {who ? R.copyOne(who.name) : R.copyAll}
      </button>
      <ol className="qa-transcript">
        {groupCaptions(lines, undefined, Infinity).map((g) => (
          <li key={g.lines[0]!.id}>
            <span className="qa-offset">[{clockText(g.lines[0]!.at - note.started)}]</span> <strong>{g.name}</strong>{" "}
            {g.text}
          </li>
        ))}
      </ol>
    </div>
  );
}

/** The dialog for the note held for a channel, or for a note read by id (a meeting-notes card). */
export function RecordDialog({
  channelId,
  given,
  onClose,
  now = Date.now,
}: {
  channelId: string;
  /** A note read by id, shown instead of the one held for the channel. */
  given?: VoiceNote;
  onClose: () => void;
  now?: () => number;
}) {
  const held = useStore(notesStore, (s) => s.byChannel[channelId]);
  const note = given ?? held;
  const [tab, setTab] = useState<"summary" | "speakers" | null>(null);
  if (!note) return null;
  const current = tab ?? (note.status === "live" ? "speakers" : "summary");
  const title = note.title || (note.status === "live" ? R.recording : R.minutes);
  return (
    <Dialog form title={R.title} onClose={onClose} wide>
      <h3>{title}</h3>
      <p className="qa-note">{header(note, now())}</p>
      <div role="tablist" className="qa-tabs">
        {(
          [
            ["summary", R.summaryTab],
            ["speakers", R.speakersTab],
          ] as const
        ).map(([key, label]) => (
          <button key={key} type="button" role="tab" aria-selected={current === key} onClick={() => setTab(key)}>
            {label}
          </button>
        ))}
      </div>
      <div role="tabpanel">{current === "summary" ? <SummaryTab note={note} /> : <SpeakersTab note={note} />}</div>
    </Dialog>
  );
}
