import { useStore } from "../store/store";
import { checkUpdate, installUpdate, postpone, updates } from "../store/updates";
import { openServiceLink } from "../contract/shell";
import { workspace } from "../store/workspace";
import { UPDATE as T } from "./texts";

function progressText(p: { downloaded: number; total?: number | null } | null): string {
  if (!p) return T.preparing;
  const mb = (n: number) => (n / 1_048_576).toFixed(1);
  if (!p.total) return `${mb(p.downloaded)} MB`;
  const pct = Math.min(100, Math.floor((p.downloaded / p.total) * 100));
  return `${mb(p.downloaded)} MB / ${mb(p.total)} MB (${pct}%)${pct >= 100 ? T.installingSoon : ""}`;
}

function Progress({ p }: { p: { downloaded: number; total?: number | null } | null }) {
  const value = p?.total ? Math.min(p.downloaded, p.total) : undefined;
  return (
    <div className="vq-progress">
      <progress max={p?.total || undefined} value={value} />
      <span>{progressText(p)}</span>
    </div>
  );
}

export function UpdatePrompt() {
  const u = useStore(updates, (s) => s);
  const server = useStore(workspace, (s) => s.serverUrl);
  const build = u.build;
  const error = u.error && (
    <p className="vq-error" role="alert">
      {u.error}{" "}
      <button type="button" className="link" onClick={() => updates.set({ error: null })}>
        {T.close}
      </button>
    </p>
  );

  if (u.installing && u.available) {
    return (
      <aside className="vq-update" role="status">
        <h2>{T.installing(u.available.version)}</h2>
        <p>{T.installSteps}</p>
        <Progress p={u.progress} />
        {error}
      </aside>
    );
  }
  if (u.required && build) {
    return (
      <div className="vq-backdrop">
        <aside className="vq-dialog vq-update-required" role="alertdialog" aria-labelledby="upd-title">
          <h2 id="upd-title">{T.required}</h2>
          <p>{T.tooOld(build.version, u.required)}</p>
          {u.available?.notes && <pre className="vq-notes">{u.available.notes}</pre>}
          {error}
          <div className="vq-dialog-actions">
            {u.available ? (
              <button type="button" className="primary" onClick={() => void installUpdate().catch(() => {})}>
                {T.updateTo(u.available.version)}
              </button>
            ) : (
              <>
                <button
                  type="button"
                  className="secondary"
                  disabled={u.checking}
                  onClick={() => void checkUpdate(true)}
                >
                  {T.recheck}
                </button>
                <button
                  type="button"
                  className="primary"
                  onClick={() =>
                    void openServiceLink(`${(server || build.default_server || "").replace(/\/+$/, "")}/download`)
                  }
                >
                  {T.downloadPage}
                </button>
              </>
            )}
          </div>
        </aside>
      </div>
    );
  }
  if (u.available && u.dismissed !== u.available.version) {
    return (
      <aside className="vq-update" role="status">
        <h2>{T.available(u.available.version)}</h2>
        <p>{T.current(u.available.current)}</p>
        {u.automatic && <p>{T.automatic}</p>}
        {u.available.notes && <pre className="vq-notes">{u.available.notes}</pre>}
        {error}
        <div className="vq-dialog-actions">
          <button type="button" className="ghost" onClick={() => postpone(u.available!.version)}>
            {T.later}
          </button>
          <button type="button" className="primary" onClick={() => void installUpdate().catch(() => {})}>
            {T.now}
          </button>
        </div>
      </aside>
    );
  }
  return u.error ? (
    <aside className="vq-update" role="status">
      {error}
    </aside>
  ) : null;
}
