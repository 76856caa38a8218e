// The state of the bulk channel manager: the joined channels as it lists them, and the bulk
// action run over the picked ones.
import { useEffect, useMemo, useState } from "react";
import { sendLeave, setMembership } from "../data/channels";
import type { Channel } from "../model/types";
import { FOLDER_ORDER, placeChannels } from "../model/folders";
import { archiveChannel, folderStore, loadFolders } from "../store/folders";
import { errorText } from "../store/nav";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { managerRows, NEW_SECTION, runInOrder, type Action, type MoveTarget, type Row } from "./manager";
import { createSection } from "./sections";
import { MANAGER as T } from "./texts";

/** The bulk action chosen when the dialog opens and after a run that changed everything. */
const FIRST_ACTION: Action = "mute";

/** The joined channels as the manager lists them, with the note on automatic tidying. */
export function useManagerRows() {
  const channels = useStore(workspace, (s) => s.channels);
  const reads = useStore(workspace, (s) => s.reads);
  const sections = useStore(workspace, (s) => s.sections);
  const folders = useStore(folderStore, (s) => s);
  const usage = folders.usage;
  useEffect(loadFolders, []);
  const placement = useMemo(() => {
    const inSection = (c: Channel) => sections.some((x) => x.id === c.membership?.section_id);
    return placeChannels(Object.values(channels), folders, Date.now(), inSection);
  }, [channels, sections, folders]);
  const rows = useMemo(() => {
    const folderOf = (id: string) => {
      const f = placement.folder[id];
      return f ? T.folders[FOLDER_ORDER.indexOf(f)]! : null;
    };
    return managerRows(Object.values(channels), reads, usage, sections, folderOf, Date.now());
  }, [channels, reads, sections, usage, placement]);
  const noteState = placement.active
    ? T.noteActive
    : folders.rules.enabled
      ? T.noteWaiting(folders.rules.threshold)
      : T.noteOff;
  return { rows, sections, noteState };
}

/**
 * The bulk action over the picked channels: which, where to move them, the question before
 * leaving, and the run's progress and failures. A run keeps the channels that failed picked.
 */
export function useBulkRun(setPicked: (s: Set<string>) => void) {
  const [action, setAction] = useState<Action>(FIRST_ACTION);
  const [moveTo, setMoveTo] = useState<MoveTarget>(null);
  const [newName, setNewName] = useState("");
  const [confirmLeave, setConfirmLeave] = useState<Row[] | null>(null);
  const [progress, setProgress] = useState<string | null>(null);
  const [failures, setFailures] = useState<string[]>([]);
  const newSection = newName.trim();

  const run = async (list: Row[]) => {
    setConfirmLeave(null);
    setFailures([]);
    if (action === "archive" || action === "restore") {
      const ok = archiveChannel(
        list.map((r) => r.channel.id),
        action === "archive",
      );
      setProgress(ok ? T.done(list.length, 0) : T.storageFailed);
      setPicked(new Set());
      return;
    }
    setProgress(T.running);
    const session = workspace.get().me?.user.id;
    let section: string | null = null;
    if (action === "move") {
      try {
        section = moveTo === NEW_SECTION ? (await createSection(newSection)).id : moveTo;
      } catch (e) {
        setProgress(errorText(e));
        return;
      }
    }
    const step = async (r: Row, i: number): Promise<string | null> => {
      setProgress(T.progress(i + 1, list.length));
      // the user may have left the channel since it was selected
      if (!workspace.get().channels[r.channel.id]?.membership) return T.membershipChanged;
      try {
        if (action === "leave") await sendLeave(r.channel.id);
        else if (action === "move") {
          await setMembership(r.channel.id, { section_id: section, ...(r.starred ? { starred: false } : {}) });
          if (r.archived) archiveChannel(r.channel.id, false);
        } else await setMembership(r.channel.id, { muted: action === "mute" });
        return null;
      } catch (e) {
        return errorText(e);
      }
    };
    // a sign-out (or another user) stops the run
    const { done, failures } = await runInOrder(list, step, () => workspace.get().me?.user.id !== session);
    const failed = failures.map(([r, why]) => `#${r.channel.name} · ${why}`);
    const failedIds = new Set(failures.map(([r]) => r.channel.id));
    setFailures(failed);
    setProgress(T.done(done, failed.length));
    setPicked(failedIds);
    if (failed.length === 0) {
      setAction(FIRST_ACTION);
      setMoveTo(null);
      setNewName("");
    }
  };
  return {
    action,
    setAction,
    moveTo,
    setMoveTo,
    newName,
    setNewName,
    newSection,
    confirmLeave,
    setConfirmLeave,
    progress,
    failures,
    run,
  };
}

export type BulkRun = ReturnType<typeof useBulkRun>;
