// The composer's files: images shown inline under the box (at most ten, none empty or too
// large), anything else in the send dialog; picked, pasted or dropped on the window.
import { useEffect, useState, type ClipboardEvent } from "react";
import { commands } from "../contract/commands";
import { errorText } from "../contract/errors";
import { has } from "../model/permissions";
import type { Channel } from "../model/types";
import { useStore } from "../store/store";
import { drops, receiveDrops, releaseFiles } from "./drop";
import { loadUploadLimit, uploadLimit } from "./fileSend";
import { INLINE_MAX, isInlineImage, pageFile, type Pending } from "./sending";
import { T } from "./texts";

export function useComposerFiles(
  channel: Channel,
  opts: { inThread: boolean; writable: boolean; perms: bigint; setError: (e: string | null) => void },
) {
  const { inThread, writable, perms, setError } = opts;
  const [inline, setInline] = useState<Pending[]>([]);
  const [dialog, setDialog] = useState<Pending[] | null>(null);
  const rights = {
    isDm: channel.kind === "dm",
    canUpload: writable && has(perms, "ATTACH_FILES"),
    canSendDirect: channel.kind === "dm" && writable && has(perms, "SHARE_P2P"),
  };
  useEffect(loadUploadLimit, []);

  /** Images go inline while every added file is one and there are at most ten; anything else opens the dialog. */
  const addFiles = (files: Pending[]) => {
    if (files.length === 0) return;
    if (dialog) {
      setDialog([...dialog, ...files]);
      return;
    }
    if (files.every(isInlineImage) && inline.length + files.length <= INLINE_MAX) {
      const limit = uploadLimit.get().bytes;
      const problem = files.some((f) => f.size === 0)
        ? T.emptyImage
        : files.some((f) => f.size > limit)
          ? T.imageTooLarge
          : null;
      setError(problem);
      if (problem) {
        releaseFiles(files);
        return;
      }
      setInline([...inline, ...files]);
      return;
    }
    setDialog([...inline, ...files]);
    setInline([]);
  };
  // the channel's own composer takes files dropped on the window, where files may be sent
  const takesDrops = !inThread && (rights.canUpload || rights.canSendDirect);
  const dragging = useStore(drops, (s) => s.dragging);
  useEffect(() => (takesDrops ? receiveDrops(addFiles) : undefined));

  const pickFiles = () =>
    commands.pick_files().then(
      (files) => addFiles(files),
      (e: unknown) => setError(errorText(e)),
    );
  const pasteFiles = (e: ClipboardEvent<HTMLTextAreaElement>) => {
    const files = [...e.clipboardData.files];
    if (files.length === 0) return;
    e.preventDefault();
    void Promise.all(files.map(pageFile)).then(addFiles);
  };
  const removeInline = (f: Pending) => {
    releaseFiles([f]);
    setInline(inline.filter((x) => x !== f));
  };

  /** The dialog's own buttons: more files, one taken out, and closing it (its files go unless sent). */
  const dialogActions = {
    add: () =>
      void commands.pick_files().then(
        (files) => setDialog((d) => [...(d ?? []), ...files]),
        () => {},
      ),
    remove: (token: string) => {
      releaseFiles((dialog ?? []).filter((f) => f.token === token));
      setDialog((d) => (d ?? []).filter((f) => f.token !== token));
    },
    close: (sent: boolean) => {
      const files = dialog ?? [];
      setDialog(null);
      if (!sent) releaseFiles(files);
    },
  };

  return {
    inline,
    setInline,
    dialog,
    dialogActions,
    rights,
    addFiles,
    pickFiles,
    pasteFiles,
    removeInline,
    takesDrops,
    dragging,
  };
}
