// A notice as it is written in the editor: its title, body, files and pin, the mode it is
// edited in, where inline images go in, and its saving.
import { useRef, useState } from "react";
import { fileBase64 } from "../data/files";
import { errorText } from "../store/nav";
import { createNotice, syncNotices, updateNotice } from "./api";
import {
  addFilesError,
  bodyError,
  imageMark,
  INLINE_TYPES,
  newAttachment,
  noticeRequest,
  readPaste,
  removeImage,
  BODY_LIMIT,
  type Notice,
  type NoticeFile,
} from "./model";
import { insertTableText } from "../model/tablePaste";
import { useSelectionAfterRender } from "../ui/selection";
import { readNoticeImage } from "./NoticeBody";
import { RICH } from "./texts";
import type { RichHandle } from "./RichEditor";

export type Mode = "rich" | "source" | "preview";

/** A notice being written: its fields, files and mode, where images go in, and its saving. */
export function useNoticeDraft(notice: Notice | null, onClose: (created: boolean) => void) {
  const [title, setTitle] = useState(notice?.title ?? "");
  const [body, setBody] = useState(notice?.body ?? "");
  const [pinned, setPinned] = useState(notice?.pinned ?? false);
  const [files, setFiles] = useState<NoticeFile[]>(notice?.files ?? []);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [mode, setMode] = useState<Mode>("rich");
  const [richKey, setRichKey] = useState(0);
  const source = useRef<HTMLTextAreaElement>(null);
  const select = useSelectionAfterRender(source);
  const rich = useRef<RichHandle | null>(null);
  // the rich editor reads images long after it was made: it reads the list as it is then
  const shownFiles = useRef(files);
  shownFiles.current = files;

  const addFiles = (chosen: File[], inline: boolean) => {
    if (busy || chosen.length === 0) return;
    const why = addFilesError(files, chosen, inline);
    if (why) {
      setError(why);
      return;
    }
    setError(null);
    const added = chosen.map(newAttachment);
    shownFiles.current = [...files, ...added];
    setFiles(shownFiles.current);
    if (inline) insertImages(added.map((a) => a.id));
  };

  // at the cursor: the rich editor's, or the source's in place of its selection with the
  // cursor behind them; while the editor is still loading, after the body
  const insertImages = (ids: string[]) => {
    const marks = ids.map(imageMark).join("\n");
    const ta = source.current;
    if (mode === "rich" && rich.current) {
      rich.current.insertImages(ids);
    } else if (mode === "source" && ta) {
      const next = body.slice(0, ta.selectionStart) + marks + body.slice(ta.selectionEnd);
      const at = ta.selectionStart + marks.length;
      select(at, at, { now: next === body });
      setBody(next);
    } else {
      setBody((b) => (b.trim() ? b.replace(/\s*$/, "\n\n") : "") + marks);
      setRichKey((k) => k + 1);
    }
  };

  // a table goes in place of the selection; image files become inline images
  const pasteIntoSource = (e: React.ClipboardEvent<HTMLTextAreaElement>) => {
    const ta = e.currentTarget;
    try {
      const got = readPaste(e.clipboardData);
      if (!got) return;
      e.preventDefault();
      if ("images" in got) {
        addFiles(got.images, true);
        return;
      }
      const next = insertTableText(body, { start: ta.selectionStart, end: ta.selectionEnd }, got.table, BODY_LIMIT);
      select(next.caret, next.caret, { now: next.value === body });
      setBody(next.value);
      setError(null);
    } catch (err) {
      e.preventDefault();
      setError(errorText(err));
    }
  };

  // every mark of the image goes, and the rich editor opens on what is left: a shown editor
  // takes the new body at once, so keys pressed right after the click act on it
  const takeOut = (f: NoticeFile) => {
    const next = removeImage(body, f.id);
    setBody(next);
    if (mode === "rich" && rich.current) rich.current.replaceBody(next);
    else setRichKey((k) => k + 1);
    setMode("rich");
  };

  const removeFile = (f: NoticeFile) => {
    setFiles((list) => list.filter((x) => x.id !== f.id));
    takeOut(f);
  };

  const readImage = async (id: string) => {
    const f = shownFiles.current.find((x) => x.id === id && INLINE_TYPES.includes(x.content_type ?? ""));
    if (!f) throw new Error(RICH.noImage);
    return { bytes: await readNoticeImage(f, notice), type: f.content_type ?? "image/png" };
  };

  const save = async () => {
    const why = bodyError(body);
    if (why) {
      setError(why);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const req = await noticeRequest(title, body, pinned, files, fileBase64);
      if (notice) await updateNotice(notice, req);
      else await createNotice(req);
      syncNotices();
      onClose(!notice);
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  return {
    title,
    setTitle,
    body,
    setBody,
    pinned,
    setPinned,
    files,
    busy,
    error,
    setError,
    mode,
    setMode,
    richKey,
    source,
    rich,
    addFiles,
    insertImages,
    pasteIntoSource,
    takeOut,
    removeFile,
    readImage,
    save,
  };
}

export type NoticeDraft = ReturnType<typeof useNoticeDraft>;
