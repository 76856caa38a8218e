import { useState } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { Status } from "../ui/kit";
import { useApprovalChange } from "../data/approval";
import { Check, Input } from "../ui/Field";
import { Dialog } from "../ui/Dialog";
import { MAX_PER_ROLE, type Line } from "./check";
import { LineDesigner, emptyLine } from "./Designer";
import type { ApprovalLine, ApprovalSettings } from "./model";
import { deleteLine, saveLine } from "./requests";
import { Icon } from "../ui/icons";

export function LinesArea({ settings }: { settings: ApprovalSettings }) {
  const members = useStore(workspace, (s) => s.members);
  const name = (id: string) => members[id]?.user.display_name ?? "삭제된 사용자";
  const [editing, setEditing] = useState<ApprovalLine | "new" | null>(null);
  const star = useApprovalChange();
  return (
    <section>
      <header className="qw-row">
        <h3>내 결재선</h3>
        <button type="button" onClick={() => setEditing("new")}>
          + 결재선 추가
        </button>
      </header>
      {settings.lines.length === 0 && <p>자주 사용하는 결재 순서를 저장해 두세요.</p>}
      <ul className="qw-list">
        {settings.lines.map((l) => (
          <li key={l.id}>
            <button
              type="button"
              className="link"
              aria-label={l.favorite ? "즐겨찾기 해제" : "즐겨찾기 등록"}
              onClick={() => void star.run(() => saveLine({ ...l, favorite: !l.favorite }))}
            >
              <Icon name="star" filled={l.favorite} />
            </button>
            <button type="button" className="link" onClick={() => setEditing(l)}>
              {l.name}
            </button>
            <span>
              {"결재자\u3000"}
              {l.approvers.map(name).join(" → ")}
            </span>
            <span>
              {"시행자\u3000"}
              {l.executors.map(name).join(", ")}
            </span>
            <span>
              {"수신참조자\u3000"}
              {l.recipients.map(name).join(", ")}
            </span>
          </li>
        ))}
      </ul>
      <Status error={star.error} />
      {editing && (
        <LineEditor line={editing === "new" ? null : editing} lines={settings.lines} onClose={() => setEditing(null)} />
      )}
    </section>
  );
}

function LineEditor({
  line,
  lines,
  onClose,
}: {
  line: ApprovalLine | null;
  lines: readonly ApprovalLine[];
  onClose: () => void;
}) {
  const [name, setName] = useState(line?.name ?? "");
  const [favorite, setFavorite] = useState(line?.favorite ?? true);
  const [people, setPeople] = useState<Line>(line ?? emptyLine());
  const [confirming, setConfirming] = useState(false);
  const action = useApprovalChange();
  const count = people.approvers.length + people.executors.length + people.recipients.length;
  const over = [people.approvers, people.executors, people.recipients].some((r) => r.length > MAX_PER_ROLE);
  return (
    <Dialog form title={line ? "결재선 수정" : "새 결재선"} onClose={onClose} wide>
      <Input label="결재선 이름" maxLength={60} placeholder="예) 팀장 → 본부장" value={name} onChange={setName} />
      <Check label="즐겨 쓰는 결재선" checked={favorite} onChange={setFavorite} />
      <p className="qw-hint">
        전체 결재선 또는 필요한 역할만 저장할 수 있습니다. 결재자는 위에서부터 차례대로 승인합니다.
      </p>
      <LineDesigner line={people} onChange={setPeople} lines={lines.filter((l) => l.id !== line?.id)} />
      <Status error={action.error} />
      <div className="vq-dialog-actions">
        {line &&
          (confirming ? (
            <>
              <span>결재선을 삭제할까요?</span>
              <button
                type="button"
                onClick={() =>
                  void action.run(async () => {
                    await deleteLine(line.id);
                    onClose();
                  })
                }
              >
                삭제
              </button>
            </>
          ) : (
            <button type="button" className="secondary" onClick={() => setConfirming(true)}>
              삭제
            </button>
          ))}
        <button
          type="button"
          disabled={!name.trim() || count === 0 || over || action.busy}
          onClick={() =>
            void action.run(async () => {
              await saveLine({ ...(line ? { id: line.id } : {}), name: name.trim(), ...people, favorite });
              onClose();
            })
          }
        >
          결재선 저장
        </button>
      </div>
    </Dialog>
  );
}
