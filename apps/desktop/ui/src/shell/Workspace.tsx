import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { signOut } from "./session";

/** The frame the workspace views go into once they exist; for now who is signed in. */
export function Workspace() {
  const me = useStore(workspace, (s) => s.me);
  const conn = useStore(workspace, (s) => s.conn);
  return (
    <main className="vq-workspace" aria-label="워크스페이스">
      <div className="vq-card">
        <img src="/app-icon.svg" width={48} height={48} alt="" />
        <h1 className="vq-me">{me?.user.display_name ?? ""}</h1>
        <p className="vq-hint">
          {me?.user.username ?? ""}
          {me?.invisible ? " · 오프라인으로 표시 중" : ""}
        </p>
        <p className="vq-hint" data-conn={conn}>
          {conn === "connected" ? "연결됨" : "연결하는 중…"}
        </p>
        <button type="button" className="secondary" onClick={() => void signOut()}>
          로그아웃
        </button>
      </div>
    </main>
  );
}
