import { useEffect, useMemo, useState } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { errorText } from "../store/nav";
import { archiveChannel, folderStore, loadFolders, setFolderRules } from "../store/folders";
import {
  affected,
  filterRows,
  managerRows,
  NEW_SECTION,
  runInOrder,
  type Action,
  type Filters,
  type MoveTarget,
  type Row,
  type Sort,
} from "./manager";
import type { Channel } from "../model/types";
import { DEFAULT_RULES, FOLDER_ORDER, placeChannels, type FolderRules } from "../model/folders";
import { sendLeave, setMembership } from "../data/channels";
import { createSection, SECTION_NAME_MAX } from "./sections";
import { RULE_MAX, rulesToSave } from "./tidy";
import { MANAGER as T } from "./texts";
import { Dialog } from "../ui/Dialog";
import { ConfirmFooter } from "../ui/Button";

const dateText = (ms: number | null) => (ms === null ? T.never : new Date(ms).toISOString().slice(0, 10));

function TidySettings() {
  const saved = useStore(folderStore, (s) => s.rules);
  const [form, setForm] = useState<FolderRules>(saved);
  const [note, setNote] = useState<string | null>(null);
  const num = (k: keyof Omit<FolderRules, "enabled">, label: string, unit: string) => (
    <label>
      {label}
      <input
        type="number"
        min={1}
        max={RULE_MAX}
        value={form[k]}
        disabled={!form.enabled}
        onChange={(e) => {
          const v = Number(e.currentTarget.value);
          setForm((f) => ({ ...f, [k]: v }));
        }}
      />
      {unit}
    </label>
  );
  return (
    <div role="tabpanel" aria-label={T.tidy}>
      <label>
        <input
          type="checkbox"
          checked={form.enabled}
          onChange={(e) => setForm({ ...form, enabled: e.currentTarget.checked })}
        />
        {T.enabled}
      </label>
      {num("threshold", T.threshold, T.countAtLeast)}
      {num("frequent", T.frequent, T.countUpTo)}
      {num("inactive", T.inactive, T.daysAtLeast)}
      {num("archive", T.archive, T.daysAtLeast)}
      {T.tidyNotes.map((n) => (
        <p key={n} className="qm-hint">
          {n}
        </p>
      ))}
      <div className="qm-toolbar">
        <button type="button" onClick={() => setForm(DEFAULT_RULES)}>
          {T.defaults}
        </button>
        <button
          type="button"
          onClick={() => {
            const r = rulesToSave(form, saved, T.archiveError);
            if (!r.ok) {
              setNote(r.error);
              return;
            }
            setNote(setFolderRules(r.rules) ? T.saved : T.storageFailed);
            setForm(r.rules);
          }}
        >
          {T.save}
        </button>
      </div>
      {note && <p role="status">{note}</p>}
    </div>
  );
}

/** The search, kind, idle time and order of the listed channels. */
function RowFilters({ filters, onChange }: { filters: Filters; onChange: (f: Filters) => void }) {
  return (
    <div className="qm-toolbar">
      <input
        type="search"
        aria-label={T.search}
        placeholder={T.search}
        value={filters.q}
        onChange={(e) => onChange({ ...filters, q: e.currentTarget.value })}
      />
      <select
        aria-label={T.kind}
        value={filters.kind}
        onChange={(e) => onChange({ ...filters, kind: e.currentTarget.value })}
      >
        <option value="all">{T.allChannels}</option>
        {T.folders.map((f) => (
          <option key={f} value={f}>
            {f}
          </option>
        ))}
        <option value="muted">{T.muted}</option>
      </select>
      <select
        aria-label={T.idle}
        value={filters.idle}
        onChange={(e) => onChange({ ...filters, idle: Number(e.currentTarget.value) })}
      >
        <option value={0}>{T.anyIdle}</option>
        {[30, 60, 90].map((n) => (
          <option key={n} value={n}>
            {T.idleDays(n)}
          </option>
        ))}
      </select>
      <select
        aria-label={T.sort}
        value={filters.sort}
        onChange={(e) => onChange({ ...filters, sort: e.currentTarget.value as Sort })}
      >
        {T.sorts.map(([k, l]) => (
          <option key={k} value={k}>
            {l}
          </option>
        ))}
      </select>
    </div>
  );
}

/** The bulk action chosen when the dialog opens and after a run that changed everything. */
const FIRST_ACTION: Action = "mute";

/** The joined channels as the manager lists them, with the note on automatic tidying. */
function useManagerRows() {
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
function useBulkRun(setPicked: (s: Set<string>) => void) {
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

export function ChannelManager({ onClose }: { onClose: () => void }) {
  const { rows, sections, noteState } = useManagerRows();
  const [tab, setTab] = useState<"rows" | "tidy">("rows");
  const [filters, setFilters] = useState<Filters>({ q: "", kind: "all", idle: 0, sort: "activity" });
  const [picked, setPicked] = useState<Set<string>>(new Set());
  const bulk = useBulkRun(setPicked);
  const { action, setAction, moveTo, setMoveTo, newName, setNewName, newSection, confirmLeave, setConfirmLeave } = bulk;
  const { progress, failures, run } = bulk;
  const shown = filterRows(rows, filters);
  const chosen = rows.filter((r) => picked.has(r.channel.id));
  const targets = affected(chosen, action, moveTo);
  const allPicked = shown.length > 0 && shown.every((r) => picked.has(r.channel.id));

  return (
    <Dialog form title={T.title} onClose={onClose}>
      {/* the workspace's keyboard shortcuts stay off while the bulk manager is open */}
      <div data-no-shortcuts hidden />
      <div className="qw-tabs" role="tablist">
        <button type="button" role="tab" aria-selected={tab === "rows"} onClick={() => setTab("rows")}>
          {T.joined(rows.length)}
        </button>
        <button type="button" role="tab" aria-selected={tab === "tidy"} onClick={() => setTab("tidy")}>
          {T.tidy}
        </button>
      </div>
      {tab === "tidy" ? (
        <TidySettings />
      ) : (
        <div role="tabpanel" aria-label={T.joined(rows.length)}>
          <RowFilters filters={filters} onChange={setFilters} />
          <label>
            <input
              type="checkbox"
              aria-label={T.selectAll}
              checked={allPicked}
              onChange={(e) => {
                const next = new Set(picked);
                for (const r of shown) {
                  if (e.currentTarget.checked) next.add(r.channel.id);
                  else next.delete(r.channel.id);
                }
                setPicked(next);
              }}
            />
            {T.count(shown.length)}
          </label>
          {shown.length === 0 && <p className="qm-empty">{T.none}</p>}
          <p className="qm-hint">{T.note(noteState)}</p>
          <ul className="qm-list">
            {shown.map((r) => (
              <li key={r.channel.id}>
                <input
                  type="checkbox"
                  aria-label={"#" + r.channel.name}
                  checked={picked.has(r.channel.id)}
                  onChange={(e) => {
                    const next = new Set(picked);
                    if (e.currentTarget.checked) next.add(r.channel.id);
                    else next.delete(r.channel.id);
                    setPicked(next);
                  }}
                />
                <b>#{r.channel.name}</b>
                <span className="qm-hint">
                  {T.place} {r.place} · {T.lastUse} {dateText(r.lastUse)} · {T.lastMessage} {dateText(r.lastMessage)}
                </span>
              </li>
            ))}
          </ul>
          <div className="qm-toolbar">
            <label>
              {T.bulk} ({T.selected(chosen.length)})
              <select value={action} onChange={(e) => setAction(e.currentTarget.value as Action)}>
                {T.actions.map(([k, l]) => (
                  <option key={k} value={k}>
                    {l}
                  </option>
                ))}
              </select>
            </label>
            {action === "move" && (
              <select
                aria-label={T.moveTo}
                value={moveTo ?? ""}
                onChange={(e) => setMoveTo(e.currentTarget.value || null)}
              >
                <option value="">{T.moveDefault}</option>
                {sections.map((x) => (
                  <option key={x.id} value={x.id}>
                    {x.name}
                  </option>
                ))}
                <option value={NEW_SECTION}>{T.moveNew}</option>
              </select>
            )}
            {action === "move" && moveTo === NEW_SECTION && (
              <input
                aria-label={T.newSectionName}
                placeholder={T.newSectionName}
                maxLength={SECTION_NAME_MAX}
                value={newName}
                onChange={(e) => setNewName(e.currentTarget.value)}
              />
            )}
            <button
              type="button"
              disabled={targets.length === 0 || (action === "move" && moveTo === NEW_SECTION && !newSection)}
              onClick={() => (action === "leave" ? setConfirmLeave(targets) : void run(targets))}
            >
              {action === "leave" ? T.reviewLeave : T.apply(targets.length)}
            </button>
          </div>
          {action === "move" && <p className="qm-hint">{T.moveNote}</p>}
          {action === "archive" && <p className="qm-hint">{T.archiveNote}</p>}
          {progress && <p role="status">{progress}</p>}
          {failures.length > 0 && (
            <ul>
              {failures.map((f) => (
                <li key={f}>{f}</li>
              ))}
            </ul>
          )}
          {confirmLeave && (
            <div role="alertdialog" aria-label={T.leaveTitle}>
              <p>{T.leaveAsk(confirmLeave.length)}</p>
              <ul>
                {confirmLeave.map((r) => (
                  <li key={r.channel.id}>#{r.channel.name}</li>
                ))}
              </ul>
              <p>{T.leaveWarn}</p>
              <ConfirmFooter
                action={T.leaveConfirm(confirmLeave.length)}
                onConfirm={() => void run(confirmLeave)}
                onCancel={() => setConfirmLeave(null)}
              />
            </div>
          )}
        </div>
      )}
    </Dialog>
  );
}
