// The composer's text: the draft, the caret while it stands alone, formatting around the
// selection, tables pasted as text, and the typing signal.
import { useRef, useState, type ClipboardEvent, type RefObject } from "react";
import { commands } from "../contract/commands";
import { errorText } from "../contract/errors";
import type { Uuid } from "../model/types";
import { insertTableText, tableFromClipboard } from "../model/tablePaste";
import { env } from "../store/workspace";
import { useSelectionAfterRender } from "../ui/selection";
import { applyFormat, type FormatKind } from "./formatting";

const TYPING_EVERY_MS = 5000;

/** The longest text a pasted table may make of the composer's draft. */
const COMPOSER_LIMIT = 4000;

export function useDraft(
  channelId: Uuid,
  box: RefObject<HTMLTextAreaElement | null>,
  setError: (e: string | null) => void,
) {
  const [draft, setDraft] = useState("");
  // the caret while it stands alone in the box; null once the box lost it or a list was closed
  const [caret, setCaret] = useState<number | null>(null);
  const typedAt = useRef(0);
  const select = useSelectionAfterRender(box);

  const caretMoved = (el: HTMLTextAreaElement) =>
    setCaret(el.selectionStart === el.selectionEnd ? el.selectionStart : null);

  /** Puts the changed text in the box with the caret after the inserted part. */
  const settle = (next: { text: string; caret: number }) => {
    select(next.caret, next.caret, { now: next.text === draft });
    setDraft(next.text);
    setCaret(next.caret);
  };

  /** Changes the draft around the selection and keeps the changed part selected. */
  const format = (kind: FormatKind) => {
    const el = box.current;
    if (!el) return;
    const r = applyFormat(draft, el.selectionStart, el.selectionEnd, kind);
    select(r.start, r.end, { focus: true, now: r.text === draft });
    setDraft(r.text);
  };

  /** A typed change; the channel hears that the user types at most every few seconds. */
  const type = (text: string) => {
    setDraft(text);
    const now = env.now();
    if (text !== "" && !text.startsWith("/") && now - typedAt.current >= TYPING_EVERY_MS) {
      typedAt.current = now;
      commands.send_typing({ channelId }).catch(() => {});
    }
  };

  /** A pasted table goes into the draft as text; true when the paste was a table (or its error). */
  const pasteTable = (e: ClipboardEvent<HTMLTextAreaElement>): boolean => {
    const el = e.currentTarget;
    try {
      const clip = { text: e.clipboardData.getData("text/plain"), html: e.clipboardData.getData("text/html") };
      const table = tableFromClipboard(clip, COMPOSER_LIMIT);
      if (table === null) return false;
      e.preventDefault();
      const next = insertTableText(draft, { start: el.selectionStart, end: el.selectionEnd }, table, COMPOSER_LIMIT);
      select(next.caret, next.caret, { now: next.value === draft });
      setDraft(next.value);
      setError(null);
    } catch (err) {
      e.preventDefault();
      setError(errorText(err));
    }
    return true;
  };

  return { draft, setDraft, caret, setCaret, caretMoved, settle, format, type, pasteTable };
}
