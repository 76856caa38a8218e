import { useEffect, useRef, useState } from "react";
import { libraryChanged, useLibraryDocs } from "../data/library";
import { errorText } from "../store/nav";
import { relativeTime } from "../ui/relativeTime";
import { previewable, type Doc } from "./docs";
import { choose, type Pending } from "./files";
import { sizeText } from "../model/preview";
import { DownloadOriginal, LibraryDetail, LibraryPreview } from "./LibraryDetail";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { has } from "../model/permissions";
import { CategoryOptions } from "./CategoryOptions";
import { ASK, categoryLabel, T } from "./texts";
import { Slot } from "../store/slots";
import { Dialog } from "../ui/Dialog";
import { ACCEPT, uploadKnowledgeFile } from "../data/knowledge";

const SEARCH_LIMIT = 200;

function Register({ filter, onClose }: { filter: string; onClose: (changed: boolean) => void }) {
  const [pending, setPending] = useState<Pending[]>([]);
  const [refused, setRefused] = useState<string[]>([]);
  const [running, setRunning] = useState(false);
  const stop = useRef(false);
  const stopRequested = () => stop.current;
  const [stopping, setStopping] = useState(false);
  const defaultCategory = filter && filter !== "all" ? filter : "form";
  const update = (i: number, patch: Partial<Pending>) =>
    setPending((p) => p.map((x, j) => (j === i ? { ...x, ...patch } : x)));

  const done = pending.filter((p) => p.state === "done").length;
  const failed = pending.filter((p) => p.state === "failed").length;
  const waiting = pending.filter((p) => p.state === "waiting" || p.state === "failed");
  const categories = new Set(pending.map((p) => p.category));

  const run = async () => {
    setRunning(true);
    stop.current = false;
    const list = pending;
    for (let i = 0; i < list.length; i++) {
      const p = list[i]!;
      if (p.state === "done") continue;
      if (stopRequested()) break;
      update(i, { state: "running", error: undefined });
      try {
        await uploadKnowledgeFile(p.file, p.title.trim() || null, p.category);
        update(i, { state: "done" });
      } catch (e) {
        update(i, { state: "failed", error: errorText(e) });
      }
    }
    setRunning(false);
    setStopping(false);
  };

  useEffect(() => {
    if (!running && pending.length > 0 && done === pending.length) onClose(true);
  }, [running, done, pending.length, onClose]);

  return (
    <Dialog form title={T.register} onClose={() => !running && onClose(done > 0)}>
      <p>{T.registerHint}</p>
      <label className="qm-file-button">
        {T.pick}
        <input
          type="file"
          multiple
          accept={ACCEPT}
          aria-label={T.pick}
          disabled={running}
          onChange={(e) => {
            const r = choose(pending, Array.from(e.currentTarget.files ?? []), defaultCategory);
            setPending(r.pending);
            setRefused(r.refused);
            e.currentTarget.value = "";
          }}
        />
      </label>
      <p className="qm-hint">{T.pickHint}</p>
      {refused.length > 0 && (
        <div role="alert">
          <b>{T.excluded(refused.length)}</b>
          <ul>
            {refused.map((r) => (
              <li key={r}>{r}</li>
            ))}
          </ul>
        </div>
      )}
      {pending.length > 0 && (
        <>
          <label>
            {T.bulkCategory}
            <select
              value={categories.size === 1 ? [...categories][0] : ""}
              disabled={running}
              onChange={(e) => {
                const v = e.currentTarget.value;
                setPending((p) => p.map((x) => ({ ...x, category: v })));
              }}
            >
              {categories.size > 1 && <option value="">{T.mixed}</option>}
              <CategoryOptions />
            </select>
          </label>
          <ul className="qm-list">
            {pending.map((p, i) => (
              <li key={`${p.file.name}:${p.file.lastModified}:${p.file.size}`} data-testid="library-file">
                <span>{p.file.name}</span>
                <input
                  aria-label={T.fieldTitle}
                  value={p.title}
                  maxLength={200}
                  disabled={running}
                  onChange={(e) => update(i, { title: e.currentTarget.value })}
                />
                <select
                  aria-label={T.fieldCategory}
                  value={p.category}
                  disabled={running}
                  onChange={(e) => update(i, { category: e.currentTarget.value })}
                >
                  <CategoryOptions />
                </select>
                <span>
                  {p.state === "running"
                    ? T.running
                    : p.state === "done"
                      ? T.doneOne
                      : p.state === "failed"
                        ? p.error
                        : ""}
                </span>
              </li>
            ))}
          </ul>
          <p>
            {T.selected(pending.length, sizeText(pending.reduce((n, p) => n + p.file.size, 0)))}
            {" · "}
            {T.progress(done, pending.length, failed)}
          </p>
        </>
      )}
      <footer className="qm-confirm">
        {running ? (
          <button
            type="button"
            disabled={stopping}
            onClick={() => {
              stop.current = true;
              setStopping(true);
            }}
          >
            {stopping ? T.stopping : T.stop}
          </button>
        ) : null}
        <button type="button" className="primary" disabled={running || waiting.length === 0} onClick={() => void run()}>
          {running ? T.running : failed > 0 && failed === waiting.length ? T.retry(failed) : T.submit(waiting.length)}
        </button>
      </footer>
    </Dialog>
  );
}

export function LibraryView() {
  const [q, setQ] = useState("");
  const { data: docs, error, reload } = useLibraryDocs(q.trim());
  const [filter, setFilter] = useState("all");
  const [registering, setRegistering] = useState(false);
  const [open, setOpen] = useState<string | null>(null);
  const [previewing, setPreviewing] = useState<Doc | null>(null);
  const [asking, setAsking] = useState(false);
  const manager = useStore(workspace, (s) => has(myPermissions(s), "MANAGE_KNOWLEDGE"));

  const shown = (docs ?? []).filter((d) => filter === "all" || categoryLabel(d.category) === categoryLabel(filter));
  return (
    <section className="qm-view" aria-label={T.title}>
      <header className="qm-view-head">
        <h1>{T.title}</h1>
        <button type="button" aria-pressed={asking} onClick={() => setAsking(!asking)}>
          {ASK.button}
        </button>
        {manager && (
          <button type="button" onClick={() => setRegistering(true)}>
            {T.register}
          </button>
        )}
      </header>
      {asking && <Slot name="libraryQuestion" props={{ texts: ASK }} />}
      <div className="qm-toolbar" aria-label={T.list}>
        <input
          type="search"
          placeholder={T.search}
          aria-label={T.search}
          maxLength={SEARCH_LIMIT}
          value={q}
          onChange={(e) => setQ(e.currentTarget.value)}
        />
        <select aria-label={T.fieldCategory} value={filter} onChange={(e) => setFilter(e.currentTarget.value)}>
          <option value="all">{T.all}</option>
          <CategoryOptions />
        </select>
        <button type="button" onClick={reload}>
          {T.refresh}
        </button>
      </div>
      {error && <p role="alert">{error}</p>}
      {docs && shown.length === 0 && <p className="qm-empty">{q || filter !== "all" ? T.noMatch : T.none}</p>}
      <ul className="qm-list">
        {shown.map((d) => (
          <li key={d.id} data-testid="library-doc">
            <span className="qm-tag">{categoryLabel(d.category)}</span>{" "}
            <button
              type="button"
              className="qm-link"
              onClick={() => (previewable(d) ? setPreviewing(d) : setOpen(d.id))}
            >
              {d.title}
            </button>{" "}
            <span>{d.filename ?? T.bodyDoc}</span>{" "}
            <span className="qm-hint">{relativeTime(d.updated_at, Date.now())}</span>
            {d.status === "processing" && <span className="qm-tag">{T.indexing}</span>}
            {d.status === "failed" && <span className="qm-tag">{T.extractFailed}</span>}
            {previewable(d) && (
              <button type="button" onClick={() => setPreviewing(d)}>
                {T.preview}
              </button>
            )}
            {d.filename && <DownloadOriginal doc={d} />}
          </li>
        ))}
      </ul>
      {previewing && previewable(previewing) && (
        <LibraryPreview
          doc={previewing}
          onClose={() => setPreviewing(null)}
          onDetail={() => {
            setPreviewing(null);
            setOpen(previewing.id);
          }}
        />
      )}
      {open && (
        <LibraryDetail
          id={open}
          onClose={(changed) => {
            setOpen(null);
            if (changed) void libraryChanged();
          }}
        />
      )}
      {registering && (
        <Register
          filter={filter}
          onClose={(changed) => {
            setRegistering(false);
            if (changed) void libraryChanged();
          }}
        />
      )}
    </section>
  );
}
