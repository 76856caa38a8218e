// An app's interaction address, signing secret and slash commands with their arguments.
import { useState } from "react";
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
import { renewBotSecret, saveBotApp, useBotApp, type BotApp, type Command, type CommandOption } from "../data/admin";
import { useChange } from "../data/query";
import { Button } from "../ui/Button";
import { Check, Input, Select } from "../ui/Field";
import { Status } from "../ui/kit";
import { KIT } from "../ui/texts";
import { ADMIN, COMMANDS as T } from "./texts";

function readArg(o: CommandOption): EditArg {
  return {
    type: (ARG_TYPES.some(([t]) => t === o.type) ? o.type : "string") as ArgType,
    name: o.name,
    description: o.description,
    required: o.required,
    choices: o.choices.map((c) => (c.name === c.value ? c.name : `${c.name}=${c.value}`)).join(", "),
    args: o.options.map(readArg),
  };
}

function readCommand(o: Command): EditCommand {
  return {
    name: o.name,
    description: o.description,
    usage: o.usage_hint,
    args: o.options.map(readArg),
    channels: o.channel_ids,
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
          <Select label={T.argType} value={a.type} onChange={(v) => set(i, { type: v as ArgType })} options={types} />
          <Input label={T.argName} maxLength={32} value={a.name} onChange={(v) => set(i, { name: v })} />
          <Input
            label={T.argDescription}
            maxLength={100}
            value={a.description}
            onChange={(v) => set(i, { description: v })}
          />
          <Check label={T.required} checked={a.required} onChange={(v) => set(i, { required: v })} />
          {(a.type === "string" || a.type === "integer" || a.type === "number") && (
            <Input label={T.choices} value={a.choices} onChange={(v) => set(i, { choices: v })} />
          )}
          {a.type === "subcommand" && <Args args={a.args} onChange={(sub) => set(i, { args: sub })} nested />}
          <Button className="secondary" onClick={() => onChange(args.filter((_, j) => j !== i))}>
            {ADMIN.remove}
          </Button>
        </div>
      ))}
      {!requiredFirst(args) && <p className="qw-error">{T.requiredFirst}</p>}
      <Button className="secondary" disabled={args.length >= MAX_ARGS} onClick={() => onChange([...args, newArg()])}>
        {T.addArg}
      </Button>
    </div>
  );
}

/** The form over the saved settings: edited here until saved, never reset by a later read. */
function useCommandsForm(botId: string, saved: BotApp) {
  const [url, setUrl] = useState(saved.interaction_url);
  const [commands, setCommands] = useState<EditCommand[]>(() => saved.commands.map(readCommand));
  const [secret, setSecret] = useState<string | null>(null);
  const action = useChange({ taken: ADMIN.nameTaken });
  return {
    url,
    setUrl,
    commands,
    setCommands,
    set: (i: number, patch: Partial<EditCommand>) =>
      setCommands((cs) => cs.map((c, j) => (j === i ? { ...c, ...patch } : c))),
    secret,
    hasSecret: saved.has_secret || secret !== null,
    action,
    renewSecret: () => void action.run(async () => setSecret(await renewBotSecret(botId))),
    save: () =>
      void action.run(async () => {
        await saveBotApp(botId, { interaction_url: url.trim() || null, commands: commandsPayload(commands) });
        return ADMIN.saved;
      }),
    ready: commands.every((c) => requiredFirst(c.args)),
  };
}

type Form = ReturnType<typeof useCommandsForm>;

/** One command: its name and description, and when open its arguments and channels. */
function CommandRow({
  f,
  c,
  i,
  open,
  onOpen,
}: {
  f: Form;
  c: EditCommand;
  i: number;
  open: boolean;
  onOpen: () => void;
}) {
  const channels = useStore(workspace, (s) => s.channels);
  const text = Object.values(channels).filter((ch) => ch.kind === "text");
  return (
    <div className="qw-command">
      <div className="qw-row">
        <Input
          label={T.command}
          placeholder={T.commandPlaceholder}
          value={c.name}
          onChange={(v) => f.set(i, { name: v })}
        />
        <Input label={T.commandDescription} value={c.description} onChange={(v) => f.set(i, { description: v })} />
        <Button className="secondary" onClick={onOpen}>
          {T.details(c.args.length, c.channels.length)}
        </Button>
        <Button className="secondary" onClick={() => f.setCommands((cs) => cs.filter((_, j) => j !== i))}>
          {ADMIN.remove}
        </Button>
      </div>
      {open && (
        <div>
          <Args args={c.args} onChange={(args) => f.set(i, { args })} nested={false} />
          {c.args.length === 0 && <Input label={T.usage} value={c.usage} onChange={(v) => f.set(i, { usage: v })} />}
          <Select
            label={T.channels}
            value=""
            onChange={(v) => v && !c.channels.includes(v) && f.set(i, { channels: [...c.channels, v] })}
            options={[
              ["", c.channels.length === 0 ? T.allChannels : T.addChannel],
              ...text.map((ch) => [ch.id, "#" + ch.name] as const),
            ]}
          />
          <ul className="qw-list">
            {c.channels.map((id) => (
              <li key={id}>
                #{channels[id]?.name ?? ADMIN.hiddenChannel}
                <Button
                  className="secondary"
                  onClick={() => f.set(i, { channels: c.channels.filter((x) => x !== id) })}
                >
                  {ADMIN.take}
                </Button>
              </li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}

function CommandsForm({ botId, saved }: { botId: string; saved: BotApp }) {
  const f = useCommandsForm(botId, saved);
  const [open, setOpen] = useState<number | null>(null);
  return (
    <>
      <Input label={T.url} value={f.url} onChange={f.setUrl} hint={T.urlHint} />
      <p>{f.hasSecret ? T.hasSecret : T.noSecret}</p>
      <div className="qw-row">
        <Button className="secondary" onClick={f.renewSecret}>
          {f.hasSecret ? T.renewSecret : T.issueSecret}
        </Button>
        {f.hasSecret && <span className="qw-hint">{T.renewHint}</span>}
      </div>
      {f.secret && (
        <div className="qw-note" role="status">
          <p>{T.secret}</p>
          <code>{f.secret}</code>
        </div>
      )}
      {f.commands.map((c, i) => (
        <CommandRow key={i} f={f} c={c} i={i} open={open === i} onOpen={() => setOpen(open === i ? null : i)} />
      ))}
      <Button
        className="secondary"
        disabled={f.commands.length >= MAX_COMMANDS}
        onClick={() => f.setCommands((cs) => [...cs, newCommand()])}
      >
        {T.addCommand}
      </Button>
      <Status error={f.action.error} note={f.action.note} />
      <Button primary disabled={f.action.busy || !f.ready} onClick={f.save}>
        {T.save}
      </Button>
    </>
  );
}

/** An app's interaction address, signing secret and slash commands. The secret lives only here. */
export function CommandsEditor({ botId }: { botId: string }) {
  const settings = useBotApp(botId);
  return (
    <section aria-label={T.title}>
      <h4>{T.title}</h4>
      {settings.data ? <CommandsForm botId={botId} saved={settings.data} /> : settings.loading && <p>{KIT.loading}</p>}
      <Status error={settings.error} />
    </section>
  );
}
