import { useEffect, useMemo, useState } from "react";
import { api, path } from "../contract/api";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { errorText } from "../work/nav";
import { DEFAULT_RULES, type FolderRules } from "../workspace/folders";
import { archiveChannel, folderStore, loadFolders, setFolderRules } from "../workspace/folderStore";
import { affected, filterRows, managerRows, type Action, type Filters, type Row, type Sort } from "./manager";
import { RULE_MAX, rulesToSave } from "./tidy";
import { MANAGER as T } from "./texts";

const dateText = (ms: number | null) => (ms === null ? T.never : new Date(ms).toISOString().slice(0, 10));

function TidySettings() {
  const saved = useStore(folderStore, (s) => s.rules);
  const [form, setForm] = useState<FolderRules>(saved);
  const [note, setNote] = useState<string | null>(null);
  const num = (k: keyof Omit<FolderRules, "enabled">, label: string) => (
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
      {num("threshold", T.threshold)}
      {num("frequent", T.frequent)}
      {num("inactive", T.inactive)}
      {num("archive", T.archive)}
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

export function ChannelManager({ onClose }: { onClose: () => void }) {
  const channels = useStore(workspace, (s) => s.channels);
  const reads = useStore(workspace, (s) => s.reads);
  const sections = useStore(workspace, (s) => s.sections);
  const usage = useStore(folderStore, (s) => s.usage);
  const [tab, setTab] = useState<"rows" | "tidy">("rows");
  const [filters, setFilters] = useState<Filters>({ q: "", kind: "all", idle: 0, sort: "activity" });
  const [picked, setPicked] = useState<Set<string>>(new Set());
  const [action, setAction] = useState<Action>("mute");
  const [confirmLeave, setConfirmLeave] = useState<Row[] | null>(null);
  const [progress, setProgress] = useState<string | null>(null);
  const [failures, setFailures] = useState<string[]>([]);

  useEffect(loadFolders, []);
  const rows = useMemo(() => {
    return managerRows(
      Object.values(channels),
      reads,
      usage,
      sections,
      (id) => (usage[id]?.archived ? T.folders[4] : null),
      Date.now(),
    );
  }, [channels, reads, sections, usage]);
  const shown = filterRows(rows, filters);
  const chosen = rows.filter((r) => picked.has(r.channel.id));
  const targets = affected(chosen, action);
  const allPicked = shown.length > 0 && shown.every((r) => picked.has(r.channel.id));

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
    const failed: string[] = [];
    const failedIds = new Set<string>();
    const session = workspace.get().me?.user.id;
    for (let i = 0; i < list.length; i++) {
      if (workspace.get().me?.user.id !== session) break;
      const r = list[i]!;
      setProgress(T.progress(i + 1, list.length));
      try {
        const p = path`/channels/${r.channel.id}/members/@me`;
        if (action === "leave") await api("DELETE", p);
        else await api("PATCH", p, { body: { muted: action === "mute" } });
      } catch (e) {
        failed.push(`#${r.channel.name} · ${errorText(e)}`);
        failedIds.add(r.channel.id);
      }
    }
    setFailures(failed);
    setProgress(T.done(list.length - failed.length, failed.length));
    setPicked(failedIds);
  };

  return (
    // the workspace's keyboard shortcuts stay off while the bulk manager is open
    <div className="qm-modal" role="dialog" aria-label={T.title} data-no-shortcuts>
      <h2>{T.title}</h2>
      <div role="tablist">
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
          <div className="qm-toolbar">
            <input
              type="search"
              aria-label={T.search}
              placeholder={T.search}
              value={filters.q}
              onChange={(e) => setFilters({ ...filters, q: e.currentTarget.value })}
            />
            <select
              aria-label={T.kind}
              value={filters.kind}
              onChange={(e) => setFilters({ ...filters, kind: e.currentTarget.value })}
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
              onChange={(e) => setFilters({ ...filters, idle: Number(e.currentTarget.value) })}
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
              onChange={(e) => setFilters({ ...filters, sort: e.currentTarget.value as Sort })}
            >
              {T.sorts.map(([k, l]) => (
                <option key={k} value={k}>
                  {l}
                </option>
              ))}
            </select>
          </div>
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
            <button
              type="button"
              disabled={targets.length === 0}
              onClick={() => (action === "leave" ? setConfirmLeave(targets) : void run(targets))}
            >
              {action === "leave" ? T.reviewLeave : T.apply(targets.length)}
            </button>
          </div>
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
              <button type="button" onClick={() => setConfirmLeave(null)}>
                {T.cancel}
              </button>
              <button type="button" onClick={() => void run(confirmLeave)}>
                {T.leaveConfirm(confirmLeave.length)}
              </button>
            </div>
          )}
        </div>
      )}
      <footer>
        <button type="button" onClick={onClose}>
          {T.close}
        </button>
      </footer>
    </div>
  );
}
