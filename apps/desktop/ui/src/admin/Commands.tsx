import { useEffect, useState } from "react";
import { api, path } from "../contract/api";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import {
  ARG_TYPES,
  MAX_ARGS,
  MAX_COMMANDS,
  commandsPayload,
  requiredFirst,
  type ArgType,
  type EditArg,
  type EditCommand,
} from "./commands";
import { Status } from "../ui/kit";
import { useAction, useLoad } from "../data/load";
import { Check, Input, Select } from "../ui/Field";

type Obj = Record<string, unknown>;
const str = (v: unknown) => (typeof v === "string" ? v : "");
const list = (v: unknown): Obj[] => (Array.isArray(v) ? v.filter((x): x is Obj => !!x && typeof x === "object") : []);

function readArg(o: Obj): EditArg {
  return {
    type: (ARG_TYPES.some(([t]) => t === o.type) ? o.type : "string") as ArgType,
    name: str(o.name),
    description: str(o.description),
    required: o.required === true,
    choices: list(o.choices)
      .map((c) => (str(c.name) === str(c.value) ? str(c.name) : `${str(c.name)}=${str(c.value)}`))
      .join(", "),
    args: list(o.options).map(readArg),
  };
}

function readCommand(o: Obj): EditCommand {
  return {
    name: str(o.name),
    description: str(o.description),
    usage: str(o.usage_hint),
    args: list(o.options).map(readArg),
    channels: Array.isArray(o.channel_ids) ? o.channel_ids.filter((c): c is string => typeof c === "string") : [],
  };
}

const newArg = (): EditArg => ({ type: "string", name: "", description: "", required: false, choices: "", args: [] });
const newCommand = (): EditCommand => ({ name: "", description: "", usage: "", args: [], channels: [] });

function Args({ args, onChange, nested }: { args: EditArg[]; onChange: (a: EditArg[]) => void; nested: boolean }) {
  const set = (i: number, patch: Partial<EditArg>) => onChange(args.map((a, j) => (j === i ? { ...a, ...patch } : a)));
  const types = nested ? ARG_TYPES.filter(([t]) => t !== "subcommand") : ARG_TYPES;
  return (
    <div className="qw-args">
      {args.map((a, i) => (
        <div key={i} className="qw-row">
          <Select label="인자 유형" value={a.type} onChange={(v) => set(i, { type: v as ArgType })} options={types} />
          <Input label="이름 (예: env)" maxLength={32} value={a.name} onChange={(v) => set(i, { name: v })} />
          <Input label="설명" maxLength={100} value={a.description} onChange={(v) => set(i, { description: v })} />
          <Check label="필수" checked={a.required} onChange={(v) => set(i, { required: v })} />
          {(a.type === "string" || a.type === "integer" || a.type === "number") && (
            <Input
              label="선택지 (선택, 예: 운영=prod, 스테이징=staging)"
              value={a.choices}
              onChange={(v) => set(i, { choices: v })}
            />
          )}
          {a.type === "subcommand" && <Args args={a.args} onChange={(sub) => set(i, { args: sub })} nested />}
          <button type="button" className="secondary" onClick={() => onChange(args.filter((_, j) => j !== i))}>
            삭제
          </button>
        </div>
      ))}
      {!requiredFirst(args) && <p className="qw-error">필수 인자는 선택 인자보다 앞에 둡니다</p>}
      <button
        type="button"
        className="secondary"
        disabled={args.length >= MAX_ARGS}
        onClick={() => onChange([...args, newArg()])}
      >
        + 인자 추가
      </button>
    </div>
  );
}

/** An app's interaction address, signing secret and slash commands. The secret lives only here. */
export function CommandsEditor({ botId }: { botId: string }) {
  const channels = useStore(workspace, (s) => s.channels);
  const settings = useLoad(`bot:${botId}`, () => api<Obj | null>("GET", path`/bots/${botId}/app`));
  const [url, setUrl] = useState("");
  const [commands, setCommands] = useState<EditCommand[]>([]);
  const [open, setOpen] = useState<number | null>(null);
  const [secret, setSecret] = useState<string | null>(null);
  const action = useAction();
  const d = settings.data;
  useEffect(() => {
    if (!d) return;
    setUrl(str(d.interaction_url));
    setCommands(list(d.commands).map(readCommand));
  }, [d]);
  const hasSecret = d?.has_secret === true || secret !== null;
  const text = Object.values(channels).filter((c) => c.kind === "text");
  const set = (i: number, patch: Partial<EditCommand>) =>
    setCommands((cs) => cs.map((c, j) => (j === i ? { ...c, ...patch } : c)));
  return (
    <section aria-label="슬래시 명령 · 버튼">
      <h4>슬래시 명령 · 버튼</h4>
      <Input
        label="Interaction URL"
        value={url}
        onChange={setUrl}
        hint="버튼을 누르거나 슬래시 명령을 실행하면 이 주소로 서명된 POST 요청을 보냅니다 (X-QM-Signature, X-QM-Timestamp). 인자는 options, 하위 명령은 subcommand로 전달됩니다."
      />
      <p>
        {hasSecret ? "서명 비밀키가 설정되어 있습니다." : "서명 비밀키가 없습니다. 발급해야 요청을 받을 수 있습니다."}
      </p>
      <button
        type="button"
        className="secondary"
        onClick={() =>
          void action.run(async () => {
            const a = await api<Obj | null>("POST", path`/bots/${botId}/app/secret`);
            setSecret(str(a?.secret) || null);
          })
        }
      >
        {hasSecret ? "비밀키 재발급" : "비밀키 발급"}
      </button>
      {hasSecret && <span className="qw-hint">기존 키 무효화</span>}
      {secret && (
        <div className="qw-note" role="status">
          <p>서명 비밀키 — 지금만 표시됩니다. 앱 서버에 저장하세요.</p>
          <code>{secret}</code>
        </div>
      )}
      {commands.map((c, i) => (
        <div key={i} className="qw-command">
          <div className="qw-row">
            <Input label="명령" placeholder="/deploy" value={c.name} onChange={(v) => set(i, { name: v })} />
            <Input
              label="설명 (예: 스테이징에 배포)"
              value={c.description}
              onChange={(v) => set(i, { description: v })}
            />
            <button type="button" className="secondary" onClick={() => setOpen(open === i ? null : i)}>
              {`인자 (${c.args.length}) · 채널 ${c.channels.length > 0 ? `(${c.channels.length})` : "전체"}`}
            </button>
            <button
              type="button"
              className="secondary"
              onClick={() => setCommands((cs) => cs.filter((_, j) => j !== i))}
            >
              삭제
            </button>
          </div>
          {open === i && (
            <div>
              <Args args={c.args} onChange={(args) => set(i, { args })} nested={false} />
              {c.args.length === 0 && (
                <Input
                  label="사용법 안내 (예: [서비스] [브랜치])"
                  value={c.usage}
                  onChange={(v) => set(i, { usage: v })}
                />
              )}
              <Select
                label="쓸 수 있는 채널"
                value=""
                onChange={(v) => v && !c.channels.includes(v) && set(i, { channels: [...c.channels, v] })}
                options={[
                  ["", c.channels.length === 0 ? "모든 채널 (제한하려면 선택)" : "+ 채널 추가"],
                  ...text.map((ch) => [ch.id, "#" + ch.name] as const),
                ]}
              />
              <ul className="qw-list">
                {c.channels.map((id) => (
                  <li key={id}>
                    #{channels[id]?.name ?? "볼 수 없는 채널"}
                    <button
                      type="button"
                      className="secondary"
                      onClick={() => set(i, { channels: c.channels.filter((x) => x !== id) })}
                    >
                      빼기
                    </button>
                  </li>
                ))}
              </ul>
            </div>
          )}
        </div>
      ))}
      <button
        type="button"
        className="secondary"
        disabled={commands.length >= MAX_COMMANDS}
        onClick={() => setCommands((cs) => [...cs, newCommand()])}
      >
        + 명령 추가
      </button>
      <Status error={settings.error ?? action.error} note={action.note} />
      <button
        type="button"
        disabled={action.busy || !commands.every((c) => requiredFirst(c.args))}
        onClick={() =>
          void action.run(async () => {
            await api("PUT", path`/bots/${botId}/app`, {
              body: { interaction_url: url.trim() || null, commands: commandsPayload(commands) },
            });
            return "저장했습니다";
          })
        }
      >
        명령 저장
      </button>
    </section>
  );
}
