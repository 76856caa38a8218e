import { useEffect, useState } from "react";
import { api, isUuid, path } from "../contract/api";
import { CommandsEditor } from "./Commands";
import { PERMISSIONS, flag, has, permissionsToWire, toPermissions } from "../model/permissions";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { clampNumber, holds, reviewGrant } from "../model/gates";
import { Status } from "../ui/kit";
import { useAction, useLoad } from "../data/load";
import { Check, Input, Select } from "../ui/Field";
import { KIT } from "../ui/texts";
import { withIds, type Obj } from "../data/records";

const s = (v: unknown, d = "") => (typeof v === "string" ? v : d);

// ---- relay settings of the server

const MODES = [
  ["auto", "자동 (권장)"],
  ["always", "항상 서버 경유"],
  ["off", "사용 안 함"],
] as const;

const LIMITS = [
  { key: "max_file_mb", label: "파일 크기 한도", min: 0, max: undefined },
  { key: "max_concurrent", label: "동시 전송 수", min: 1, max: 500 },
  { key: "max_rate_mbps", label: "전체 속도 한도", min: 0, max: undefined },
] as const;

const count = (v: unknown) => (typeof v === "number" && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0);
/** Bytes in the tab's own unit, megabytes of 1,048,576 bytes, to one decimal. */
const megabytes = (bytes: number) => (bytes / 1_048_576).toLocaleString("ko-KR", { maximumFractionDigits: 1 }) + " MB";

type Relay = { mode: string; max_file_mb: number; max_concurrent: number; max_rate_mbps: number };

export function ServerTab() {
  const [tick, setTick] = useState(0);
  const loaded = useLoad(`relay:${tick}`, () => api<Obj>("GET", "/admin/settings/p2p-relay"));
  const [edits, setEdits] = useState<Partial<Record<keyof Relay, string>>>({});
  const action = useAction();
  useEffect(() => {
    const t = setInterval(() => setTick((x) => x + 1), 5000);
    return () => clearInterval(t);
  }, []);
  const d = loaded.data ?? {};
  const current: Relay = {
    mode: s(d.mode, "auto"),
    max_file_mb: typeof d.max_file_mb === "number" ? d.max_file_mb : 0,
    max_concurrent: typeof d.max_concurrent === "number" ? d.max_concurrent : 1,
    max_rate_mbps: typeof d.max_rate_mbps === "number" ? d.max_rate_mbps : 0,
  };
  const next: Relay = {
    mode: edits.mode ?? current.mode,
    ...(Object.fromEntries(
      LIMITS.map((l) => [
        l.key,
        edits[l.key] === undefined ? current[l.key] : clampNumber(edits[l.key]!, l.min, l.max),
      ]),
    ) as Omit<Relay, "mode">),
  };
  const edited = Object.keys(edits).length > 0;
  const usage = d.usage && typeof d.usage === "object" ? (d.usage as Obj) : {};
  return (
    <section>
      {!loaded.data && loaded.loading && <p>{KIT.loading}</p>}
      <Select
        label="서버 경유"
        value={next.mode}
        onChange={(v) => setEdits((e) => ({ ...e, mode: v }))}
        options={MODES}
      />
      {LIMITS.map((l) => (
        <Input
          key={l.key}
          label={l.label}
          type="number"
          min={String(l.min)}
          max={l.max === undefined ? undefined : String(l.max)}
          value={edits[l.key] ?? String(current[l.key])}
          onChange={(v) => setEdits((e) => ({ ...e, [l.key]: v }))}
        />
      ))}
      <p>지금 서버 경유 중 {count(usage.active)}건</p>
      <p className="qw-hint" data-testid="relay-totals">
        서버 시작 후 {count(usage.transfers)}건 · {megabytes(count(usage.bytes))}
      </p>
      <p className="qw-hint">
        서버를 거쳐 가는 파일도 전송마다 X25519와 AES-256-GCM으로 만든 키로 끝까지 암호화되고, 직접 연결은 DTLS로
        보호됩니다.
      </p>
      <Status error={loaded.error ?? action.error} note={action.note} />
      {edited && (
        <div className="vq-dialog-actions">
          <button type="button" className="secondary" onClick={() => setEdits({})}>
            되돌리기
          </button>
          <button
            type="button"
            disabled={action.busy}
            onClick={() =>
              void action.run(async () => {
                await api("PUT", "/admin/settings/p2p-relay", { body: next });
                setEdits({});
                loaded.reload();
                return "저장했습니다.";
              })
            }
          >
            저장
          </button>
        </div>
      )}
    </section>
  );
}

// ---- repository server approvals

const SCM_FILTERS = [
  ["pending", "승인 대기"],
  ["approved", "승인한 서버"],
  ["closed", "반려·철회 내역"],
] as const;
const SCM_STATE: Record<string, string> = {
  pending: "승인 대기",
  approved: "승인됨",
  rejected: "반려됨",
  revoked: "철회됨",
};
const PROVIDERS: Record<string, string> = { gitlab: "GitLab", github: "GitHub", svn: "SVN" };

export function ScmTab() {
  const [tick, setTick] = useState(0);
  const list = useLoad(`scm:${tick}`, () => api("GET", "/admin/scm-requests").then(withIds));
  const [filter, setFilter] = useState("pending");
  const [acting, setActing] = useState<{ id: string; action: "approve" | "reject" | "revoke" } | null>(null);
  const [text, setText] = useState("");
  const action = useAction();
  useEffect(() => {
    const t = setInterval(() => setTick((x) => x + 1), 30_000);
    return () => clearInterval(t);
  }, []);
  const items = list.data ?? [];
  const inFilter = (r: Obj) =>
    filter === "closed" ? r.status === "rejected" || r.status === "revoked" : r.status === filter;
  const pending = items.filter((r) => r.status === "pending").length;
  const LABEL = { approve: "승인", reject: "반려", revoke: "승인 철회" } as const;
  return (
    <section>
      <p className="qw-hint">
        GitLab·GitHub·SVN 서버 승인은 워크스페이스 전체에 적용됩니다. 기본 허용 주소와 배포 설정으로 등록한 주소는
        목록에서 제외됩니다.
      </p>
      <div className="qw-row" role="group">
        {SCM_FILTERS.map(([k, l]) => (
          <button key={k} type="button" aria-pressed={filter === k} onClick={() => setFilter(k)}>
            {k === "pending" ? `${l} (${pending})` : l}
          </button>
        ))}
        <button type="button" className="secondary" onClick={() => setTick((x) => x + 1)}>
          새로고침
        </button>
      </div>
      {items.filter(inFilter).length === 0 && !list.loading && <p>해당하는 요청이 없습니다.</p>}
      <ul className="qw-list">
        {items.filter(inFilter).map((r) => (
          <li key={s(r.id)}>
            <b>{s(r.origin)}</b>
            <span>{SCM_STATE[s(r.status)] ?? s(r.status)}</span>
            <span>{PROVIDERS[s(r.provider)] ?? s(r.provider)}</span>
            <span>{r.channel_name ? "#" + s(r.channel_name) : "삭제된 채널"}</span>
            <span>{s(r.requester_name, "삭제된 사용자")}</span>
            {r.requested_at ? <span>{s(r.requested_at)} 요청</span> : null}
            {r.reviewed_at ? (
              <span>
                {s(r.reviewer_name, "삭제된 사용자")} · {s(r.reviewed_at)} 처리 {s(r.reason)}
              </span>
            ) : null}
            {r.private_ip ? <span>고정 사설 IP {s(r.private_ip)}</span> : null}
            {r.status === "pending" && (
              <>
                <button type="button" onClick={() => setActing({ id: s(r.id), action: "reject" })}>
                  반려
                </button>
                <button type="button" onClick={() => setActing({ id: s(r.id), action: "approve" })}>
                  승인
                </button>
              </>
            )}
            {r.status === "approved" && (
              <button type="button" onClick={() => setActing({ id: s(r.id), action: "revoke" })}>
                승인 철회
              </button>
            )}
          </li>
        ))}
      </ul>
      {acting && (
        <div>
          {acting.action === "approve" ? (
            <>
              <p>이 주소와 포트를 모든 채널에서 사용할 수 있게 됩니다. 신뢰할 수 있는 서버인지 확인하세요.</p>
              <Input
                label="고정 사설 IP (사설망 전용)"
                placeholder="공개 서버는 비워 두세요"
                value={text}
                onChange={setText}
              />
            </>
          ) : (
            <>
              {acting.action === "revoke" && (
                <p>모든 채널에서 이 서버로 보내는 요청이 중단됩니다. 이미 등록된 수신 웹훅은 유지됩니다.</p>
              )}
              <Input
                label={`${LABEL[acting.action]} 사유 (선택, 요청자에게 표시)`}
                maxLength={300}
                value={text}
                onChange={setText}
              />
            </>
          )}
          <button
            type="button"
            disabled={action.busy}
            onClick={() =>
              void action.run(async () => {
                const t = text.trim() || null;
                const body =
                  acting.action === "approve"
                    ? { action: "approve", private_ip: t }
                    : { action: acting.action, reason: t };
                await api("PATCH", path`/admin/scm-requests/${acting.id}`, { body });
                setActing(null);
                setText("");
                setTick((x) => x + 1);
              })
            }
          >
            {LABEL[acting.action]} 확정
          </button>
          <button type="button" className="secondary" onClick={() => setActing(null)}>
            {KIT.cancel}
          </button>
        </div>
      )}
      <Status error={list.error ?? action.error} />
    </section>
  );
}

// ---- chat reports

const REASONS: Record<string, string> = {
  harassment: "욕설·괴롭힘",
  spam: "스팸·사기",
  sexual: "성희롱·음란물",
  privacy: "개인정보 노출",
  other: "기타",
};
const DECISIONS = { resolved: "처리 완료", dismissed: "반려" } as const;

export function ReportsTab() {
  const [closed, setClosed] = useState(false);
  const [before, setBefore] = useState<string | null>(null);
  const list = useLoad(`reports:${closed}:${before}`, () =>
    api("GET", "/admin/message-reports", { query: { closed, before } }).then((v) =>
      withIds((v as Obj | null)?.items ?? v),
    ),
  );
  const action = useAction();
  const items = list.data ?? [];
  return (
    <section>
      <div className="qw-row">
        <button
          type="button"
          aria-pressed={!closed}
          onClick={() => {
            setClosed(false);
            setBefore(null);
          }}
        >
          처리 대기
        </button>
        <button
          type="button"
          aria-pressed={closed}
          onClick={() => {
            setClosed(true);
            setBefore(null);
          }}
        >
          처리 완료
        </button>
      </div>
      <ul className="qw-list">
        {items.map((r) => (
          <li key={s(r.id)}>
            <span>{REASONS[s(r.reason)] ?? s(r.reason)}</span>
            <span>{s(r.details)}</span>
            {!closed &&
              (Object.keys(DECISIONS) as (keyof typeof DECISIONS)[]).map((d) => (
                <button
                  key={d}
                  type="button"
                  disabled={action.busy}
                  onClick={() =>
                    void action.run(async () => {
                      await api("PATCH", path`/admin/message-reports/${s(r.id)}`, { body: { decision: d } });
                      list.reload();
                      return `신고를 ‘${DECISIONS[d]}’로 기록했습니다.`;
                    })
                  }
                >
                  {DECISIONS[d]}
                </button>
              ))}
          </li>
        ))}
      </ul>
      {items.length === 30 && (
        <button type="button" onClick={() => setBefore(s(items[items.length - 1]!.id))}>
          다음
        </button>
      )}
      <Status error={list.error ?? action.error} note={action.note} />
    </section>
  );
}

// ---- apps

const APP_PERMISSIONS = [
  "VIEW_CHANNEL",
  "SEND_MESSAGES",
  "SEND_IN_THREADS",
  "ADD_REACTIONS",
  "ATTACH_FILES",
  "MENTION_EVERYONE",
  "MANAGE_MESSAGES",
  "MANAGE_CHANNELS",
  "MANAGE_WEBHOOKS",
];
const labelOf = (name: string) => PERMISSIONS.find((p) => p.name === name)?.label ?? name;

export function AppsTab() {
  const mine = useStore(workspace, myPermissions);
  const canCreate = holds(mine, "CREATE_APPS");
  const manager = holds(mine, "MANAGE_APPS");
  const list = useLoad("apps", () => api("GET", "/apps").then(withIds));
  const [form, setForm] = useState({ name: "", username: "", description: "" });
  const [token, setToken] = useState<string | null>(null);
  const action = useAction();
  const apps = list.data ?? [];
  const pending = apps.filter((a) => s(a.install_state) === "pending" || a.pending_request === true);
  const [editing, setEditing] = useState<string | null>(null);
  return (
    <section>
      <p className="qw-hint">
        {"앱은 토큰으로 REST API와 Gateway를 쓰는 봇입니다. " +
          (canCreate ? "만든 앱은 " : "앱은 ") +
          "앱 관리 권한이 있는 사람이 설치를 승인해야 채널에서 활동할 수 있고, 승인하면 앱 전용 역할이 생깁니다."}
      </p>
      {canCreate && (
        <div className="qw-row">
          <Input
            label="앱 이름 (예: 버그 처리 봇)"
            maxLength={64}
            value={form.name}
            onChange={(v) => setForm((f) => ({ ...f, name: v }))}
          />
          <Input
            label="아이디 (영문)"
            maxLength={32}
            value={form.username}
            onChange={(v) => setForm((f) => ({ ...f, username: v }))}
          />
          <Input
            label="설명 (선택)"
            maxLength={400}
            value={form.description}
            onChange={(v) => setForm((f) => ({ ...f, description: v }))}
          />
          <button
            type="button"
            disabled={!form.name.trim() || !form.username.trim() || action.busy}
            onClick={() =>
              void action.run(async () => {
                const a = await api<Obj | null>("POST", "/apps", {
                  body: {
                    name: form.name.trim(),
                    username: form.username.trim(),
                    description: form.description.trim() || null,
                  },
                });
                setToken(s(a?.token) || null);
                setForm({ name: "", username: "", description: "" });
                list.reload();
              })
            }
          >
            앱 만들기
          </button>
        </div>
      )}
      {token && (
        <div className="qw-note" role="status">
          <p>봇 토큰 — 지금만 표시됩니다. 설치가 승인되기 전에는 아무 채널도 볼 수 없습니다.</p>
          <code>{token}</code>
          <p className="qw-hint">
            API 요청은 봉인해서 보내야 합니다. 클라이언트 라이브러리나 함께 제공되는 봉인 도우미 스크립트를 쓰세요.
          </p>
        </div>
      )}
      <Status error={list.error ?? action.error} note={action.note} />
      {apps.length === 0 && !list.loading && <p>{manager ? "등록된 앱이 없습니다." : "아직 만든 앱이 없습니다."}</p>}
      <ul className="qw-list">
        {apps.map((a) => (
          <li key={s(a.id)} style={{ flexWrap: "wrap" }}>
            <b>{s(a.name)}</b> <span>@{s(a.username)}</span>
            <span>{appState(a)}</span>
            <span className="qw-hint">{s(a.owner_name, "삭제된 사용자")}</span>
            <button
              type="button"
              className="secondary"
              onClick={() => setEditing(editing === s(a.id) ? null : s(a.id))}
            >
              {editing === s(a.id) ? "닫기" : "설정"}
            </button>
            {editing === s(a.id) && <AppEditor app={a} manager={manager} onChanged={list.reload} />}
          </li>
        ))}
      </ul>
      {manager && pending.length > 0 && (
        <section>
          <h3>검토 대기 {pending.length}건</h3>
          {pending.map((a) => (
            <Review key={s(a.id)} app={a} reviewer={mine} onDone={list.reload} />
          ))}
        </section>
      )}
    </section>
  );
}

function Review({ app, reviewer, onDone }: { app: Obj; reviewer: bigint; onDone: () => void }) {
  const requested = toPermissions(app.requested_permissions);
  const offered = APP_PERMISSIONS.filter((n) => has(requested, n));
  const [chosen, setChosen] = useState<bigint>(() => reviewGrant(requested, reviewer));
  const [note, setNote] = useState("");
  const action = useAction();
  const decide = (approve: boolean) =>
    action.run(async () => {
      const permissions = permissionsToWire(reviewGrant(chosen, reviewer));
      await api("POST", path`/apps/${s(app.id)}/review`, { body: { approve, permissions, note: note.trim() || null } });
      onDone();
    });
  return (
    <div className="qw-review">
      <p>
        {s(app.name)} · {s(app.requester_name, "삭제된 사용자")} 요청
        {app.install_state === "installed" ? " · 권한 변경" : " · 설치"}
      </p>
      <fieldset>
        <legend>허용할 권한 (요청한 것 중에서 고르기)</legend>
        <p className="qw-hint">내가 가진 권한만 줄 수 있습니다</p>
        {offered.length === 0 && <p>요청한 권한이 없습니다.</p>}
        {offered.map((n) => (
          <Check
            key={n}
            label={labelOf(n)}
            checked={has(chosen, n)}
            disabled={!holds(reviewer, n)}
            onChange={(on) => setChosen((c) => (on ? c | flag(n) : c & ~flag(n)))}
          />
        ))}
      </fieldset>
      <Input label="요청자에게 남길 말 (선택, 반려 사유 등)" maxLength={400} value={note} onChange={setNote} />
      <button type="button" disabled={action.busy} onClick={() => void decide(false)}>
        반려
      </button>
      <button type="button" disabled={action.busy} onClick={() => void decide(true)}>
        승인
      </button>
      <Status error={action.error} />
    </div>
  );
}

const INTENTS: readonly [number, string][] = [
  [1, "워크스페이스"],
  [2, "구성원"],
  [4, "접속 상태"],
  [8, "메시지"],
  [16, "반응"],
  [32, "입력 중"],
  [64, "음성"],
];

function appState(a: Obj): string {
  const state = s(a.install_state);
  if (state === "installed") return a.pending_request === true ? "권한 변경 검토 중" : "설치됨";
  if (state === "pending") return "설치 검토 중";
  if (state === "rejected") return "반려됨";
  return "설치 안 됨";
}

/** One app's settings, installation and token. A new token lives only in this editor's state. */
function AppEditor({ app, manager, onChanged }: { app: Obj; manager: boolean; onChanged: () => void }) {
  const id = s(app.id);
  const saved = {
    name: s(app.name),
    description: s(app.description),
    permissions: toPermissions(app.requested_permissions),
    intents: typeof app.intents === "number" ? app.intents : 0,
  };
  const [form, setForm] = useState(saved);
  const [token, setToken] = useState<string | null>(null);
  const [deleting, setDeleting] = useState(false);
  const action = useAction();
  const unsaved =
    form.name !== saved.name ||
    form.description !== saved.description ||
    form.permissions !== saved.permissions ||
    form.intents !== saved.intents;
  const granted = APP_PERMISSIONS.filter((n) => has(toPermissions(app.granted_permissions), n)).map(labelOf);
  const state = s(app.install_state);
  const request = state === "installed" ? "권한 변경 요청" : state === "rejected" ? "다시 설치 요청" : "설치 요청";
  const act = (fn: () => Promise<unknown>, note?: string) =>
    void action.run(async () => {
      await fn();
      onChanged();
      return note;
    });
  return (
    <div className="qw-app-editor" style={{ flexBasis: "100%" }}>
      <Input label="앱 이름" maxLength={64} value={form.name} onChange={(v) => setForm((f) => ({ ...f, name: v }))} />
      <Input
        label="설명"
        maxLength={400}
        value={form.description}
        onChange={(v) => setForm((f) => ({ ...f, description: v }))}
      />
      <fieldset>
        <legend>설치할 때 요청할 권한</legend>
        {APP_PERMISSIONS.map((n) => (
          <Check
            key={n}
            label={labelOf(n)}
            checked={has(form.permissions, n)}
            onChange={(on) =>
              setForm((f) => ({ ...f, permissions: on ? f.permissions | flag(n) : f.permissions & ~flag(n) }))
            }
          />
        ))}
      </fieldset>
      <fieldset>
        <legend>받을 이벤트 (Gateway 인텐트)</legend>
        {INTENTS.map(([bit, label]) => (
          <Check
            key={bit}
            label={label}
            checked={(form.intents & bit) !== 0}
            onChange={(on) => setForm((f) => ({ ...f, intents: on ? f.intents | bit : f.intents & ~bit }))}
          />
        ))}
        <p className="qw-hint">
          인텐트를 바꾸면 연결된 봇이 끊기고, 다시 연결할 때 적용됩니다. 연결마다 ?intents=비트로 더 좁힐 수 있습니다.
        </p>
      </fieldset>
      <button
        type="button"
        disabled={!unsaved || action.busy}
        onClick={() =>
          act(
            () =>
              api("PATCH", path`/apps/${id}`, {
                body: {
                  name: form.name.trim(),
                  description: form.description.trim(),
                  requested_permissions: permissionsToWire(form.permissions),
                  intents: form.intents,
                },
              }),
            "저장했습니다",
          )
        }
      >
        저장
      </button>
      <section aria-label="설치">
        <h4>설치</h4>
        <p>{appState(app)}</p>
        {state === "installed" ? (
          <p>허용된 권한: {granted.join(", ") || "없음"}</p>
        ) : (
          <p>승인 전에는 채널을 보거나 글을 쓸 수 없습니다.</p>
        )}
        {state === "rejected" && app.review_note ? <p>반려 사유: {s(app.review_note)}</p> : null}
        <button
          type="button"
          disabled={unsaved || action.busy}
          title={unsaved ? "바꾼 권한을 먼저 저장하세요" : undefined}
          onClick={() => act(() => api("POST", path`/apps/${id}/install-request`))}
        >
          {request}
        </button>
        {unsaved && <span className="qw-hint">바꾼 권한을 먼저 저장하세요</span>}
        {manager && state === "installed" && (
          <button
            type="button"
            className="secondary"
            title="역할과 권한을 지웁니다"
            onClick={() => act(() => api("DELETE", path`/apps/${id}/install`))}
          >
            설치 해제
          </button>
        )}
      </section>
      <div className="qw-row">
        <button
          type="button"
          className="secondary"
          onClick={() =>
            void action.run(async () => {
              const a = await api<Obj | null>("POST", path`/apps/${id}/token`);
              setToken(s(a?.token) || null);
            })
          }
        >
          토큰 재발급
        </button>
        <span className="qw-hint">기존 토큰 무효화</span>
        {deleting ? (
          <>
            <span>정말 삭제할까요?</span>
            <button type="button" onClick={() => act(() => api("DELETE", path`/apps/${id}`))}>
              앱 삭제
            </button>
          </>
        ) : (
          <button type="button" className="secondary" onClick={() => setDeleting(true)}>
            앱 삭제
          </button>
        )}
      </div>
      {state === "installed" && <PrivateChannels app={app} onChanged={onChanged} />}
      {state === "installed" && isUuid(app.bot_id ?? app.id) && <CommandsEditor botId={s(app.bot_id ?? app.id)} />}
      {token && (
        <div className="qw-note" role="status">
          <p>새 봇 토큰 — 지금만 표시됩니다. 예전 토큰은 더 이상 쓸 수 없습니다.</p>
          <code>{token}</code>
        </div>
      )}
      <Status error={action.error} note={action.note} />
    </div>
  );
}

/** The private text channels an installed app was added to. */
function PrivateChannels({ app, onChanged }: { app: Obj; onChanged: () => void }) {
  const channels = useStore(workspace, (st) => st.channels);
  const id = s(app.id);
  const added = Array.isArray(app.private_channels)
    ? app.private_channels.filter((c): c is string => typeof c === "string")
    : [];
  const [pick, setPick] = useState("");
  const action = useAction();
  const candidates = Object.values(channels).filter((c) => c.kind === "text" && c.is_private && !added.includes(c.id));
  const run = (fn: () => Promise<unknown>) =>
    void action.run(async () => {
      await fn();
      onChanged();
    });
  return (
    <section aria-label="비공개 채널">
      <h4>비공개 채널</h4>
      {added.length === 0 && <p>없음 — 공개 채널은 앱 역할의 권한대로 보입니다.</p>}
      <ul className="qw-list">
        {added.map((c) => (
          <li key={c}>
            {channels[c] ? "#" + channels[c].name : "볼 수 없는 채널"}
            <button
              type="button"
              className="secondary"
              onClick={() => run(() => api("DELETE", path`/apps/${id}/channels/${c}`))}
            >
              채널에서 빼기
            </button>
          </li>
        ))}
      </ul>
      <Select
        label="비공개 채널"
        value={pick}
        onChange={setPick}
        options={[["", "비공개 채널 선택…"], ...candidates.map((c) => [c.id, "#" + c.name] as const)]}
      />
      <button
        type="button"
        disabled={!pick || action.busy}
        onClick={() => {
          const channel = pick;
          setPick("");
          run(() => api("POST", path`/apps/${id}/channels`, { body: { channel_id: channel } }));
        }}
      >
        채널에 추가
      </button>
      <Status error={action.error} />
    </section>
  );
}
