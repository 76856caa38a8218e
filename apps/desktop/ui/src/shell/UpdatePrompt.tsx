import { useStore } from "../store/store";
import { checkUpdate, installUpdate, postpone, updates } from "../store/updates";
import { openServiceLink } from "../contract/shell";
import { workspace } from "../store/workspace";

function progressText(p: { downloaded: number; total?: number | null } | null): string {
  if (!p) return "내려받을 준비 중…";
  const mb = (n: number) => (n / 1_048_576).toFixed(1);
  if (!p.total) return `${mb(p.downloaded)} MB`;
  const pct = Math.min(100, Math.floor((p.downloaded / p.total) * 100));
  return `${mb(p.downloaded)} MB / ${mb(p.total)} MB (${pct}%)${pct >= 100 ? " · 설치하는 중, 곧 다시 시작합니다" : ""}`;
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
        닫기
      </button>
    </p>
  );

  if (u.installing && u.available) {
    return (
      <aside className="vq-update" role="status">
        <h2>새 버전 {u.available.version} 설치 중</h2>
        <p>서명을 확인하고 설치한 뒤 앱을 다시 시작합니다.</p>
        <Progress p={u.progress} />
        {error}
      </aside>
    );
  }
  if (u.required && build) {
    return (
      <div className="vq-backdrop">
        <aside className="vq-dialog vq-update-required" role="alertdialog" aria-labelledby="upd-title">
          <h2 id="upd-title">업데이트가 필요합니다</h2>
          <p>
            지금 버전({build.version})은 이 서버에서 더 이상 쓸 수 없습니다. {u.required} 이상으로 업데이트해 주세요.
          </p>
          {u.available?.notes && <pre className="vq-notes">{u.available.notes}</pre>}
          {error}
          <div className="vq-dialog-actions">
            {u.available ? (
              <button type="button" className="primary" onClick={() => void installUpdate().catch(() => {})}>
                {u.available.version}(으)로 업데이트
              </button>
            ) : (
              <>
                <button
                  type="button"
                  className="secondary"
                  disabled={u.checking}
                  onClick={() => void checkUpdate(true)}
                >
                  다시 확인
                </button>
                <button
                  type="button"
                  className="primary"
                  onClick={() =>
                    void openServiceLink(`${(server || build.default_server || "").replace(/\/+$/, "")}/download`)
                  }
                >
                  내려받기 페이지 열기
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
        <h2>새 버전 {u.available.version}이 나왔습니다</h2>
        <p>지금 쓰는 버전 {u.available.current}</p>
        {u.automatic && <p>앱을 완전히 종료한 뒤 다시 실행하면 자동으로 설치합니다.</p>}
        {u.available.notes && <pre className="vq-notes">{u.available.notes}</pre>}
        {error}
        <div className="vq-dialog-actions">
          <button type="button" className="ghost" onClick={() => postpone(u.available!.version)}>
            나중에
          </button>
          <button type="button" className="primary" onClick={() => void installUpdate().catch(() => {})}>
            지금 업데이트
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
