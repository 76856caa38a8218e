// Live captions of the note of the room the user is in, and the note's tile in the call.
import { useEffect, useRef, useState } from "react";
import { useStore } from "../../store/store";
import { notesStore } from "./store";
import { COMPACT_GROUPS, CAPTION_GROUPS, groupCaptions, type NoteLine } from "./captions";
import { clockText } from "./record";
import { CAPTION_TEXTS as C } from "../texts";

export function Captions({
  channelId,
  compact = false,
  shown,
}: {
  channelId: string;
  compact?: boolean;
  /** A line's shown text (its translation); the original when not given. */
  shown?: (line: NoteLine) => string;
}) {
  const note = useStore(notesStore, (s) => s.byChannel[channelId]);
  if (note?.status !== "live") return null;
  const groups = groupCaptions(note.lines, shown, compact ? COMPACT_GROUPS : CAPTION_GROUPS);
  return (
    <div className="qa-captions" aria-live="polite">
      {groups.length === 0 ? (
        <p className="qa-note">{C.empty}</p>
      ) : (
        groups.map((g) => (
          <p key={g.lines[0]!.id}>
            <span className="qa-avatar" aria-hidden="true">
              {g.name.slice(0, 1)}
            </span>
            <strong>{g.name}</strong> {g.text}
          </p>
        ))
      )}
    </div>
  );
}

const FLASH_MS = 900;

/** Whether the tile is flashing: for a moment after each new line of the note. */
function useFlash(lines: number): boolean {
  const [flashing, setFlashing] = useState(false);
  const seen = useRef(lines);
  useEffect(() => {
    const grew = lines > seen.current;
    seen.current = lines;
    if (!grew) return;
    setFlashing(true);
    const t = setTimeout(() => setFlashing(false), FLASH_MS);
    return () => clearTimeout(t);
  }, [lines]);
  return flashing;
}

/** The note's tile: the elapsed time while listening, or that the minutes are being written. */
export function NoteTile({ channelId, now }: { channelId: string; now: number }) {
  const note = useStore(notesStore, (s) => s.byChannel[channelId]);
  const flashing = useFlash(note?.lines.length ?? 0);
  if (!note || (note.status !== "live" && note.status !== "summarizing")) return null;
  return (
    <div className={`qa-note-tile${flashing ? " flash" : ""}`} data-flash={flashing || undefined}>
      <strong>{C.tile}</strong> <span>AI</span>
      <p>{note.status === "live" ? C.listening + clockText(now - note.started) : C.writing}</p>
    </div>
  );
}
