// Slash commands in the composer: which commands a room offers, which of them match what was
// typed after "/", and the guide to a command's options once its name is written.
import { has } from "../model/permissions";
import type { SlashCommand, Uuid } from "../model/types";
import { SLASH } from "./texts";

/** The most commands listed at once. */
export const COMMANDS_SHOWN = 8;

export interface CommandChoice {
  name: string;
  value: string;
}

export interface CommandOption {
  type: string;
  name: string;
  description: string;
  required: boolean;
  choices: CommandChoice[];
  options: CommandOption[];
}

const str = (v: unknown) => (typeof v === "string" ? v : "");
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const lower = (s: string) => s.normalize("NFC").toLowerCase();

/** A command's options as the server sent them; records that are not objects are left out. */
export function optionsOf(value: unknown): CommandOption[] {
  return list(value).flatMap((raw) => {
    if (!raw || typeof raw !== "object") return [];
    const o = raw as Record<string, unknown>;
    if (!str(o.name)) return [];
    return [
      {
        type: str(o.type),
        name: str(o.name),
        description: str(o.description),
        required: o.required === true,
        choices: list(o.choices).flatMap((c) => {
          const r = (c && typeof c === "object" ? c : {}) as Record<string, unknown>;
          return typeof r.name === "string" && typeof r.value === "string" ? [{ name: r.name, value: r.value }] : [];
        }),
        options: optionsOf(o.options),
      },
    ];
  });
}

/** The name typed after "/": commands may be stored with or without their slash. */
export const commandName = (c: SlashCommand) => c.command.replace(/^\//, "");

/**
 * The commands usable in a channel: those bound to no channel or to this one, and app
 * commands only for a user allowed to use apps.
 */
export function roomCommands(all: readonly SlashCommand[], channelId: Uuid, permissions: bigint): SlashCommand[] {
  const apps = has(permissions, "USE_APPS");
  return all.filter((c) => {
    const bound = list(c.channel_ids);
    if (bound.length > 0 && !bound.includes(channelId)) return false;
    return apps || !c.bot_id;
  });
}

/** The commands whose name starts with what was typed, then those whose description holds it; at most eight. */
export function matchCommands(commands: readonly SlashCommand[], typed: string): SlashCommand[] {
  const q = lower(typed);
  const byName = commands.filter((c) => lower(commandName(c)).startsWith(q));
  const byText = q === "" ? [] : commands.filter((c) => !byName.includes(c) && lower(c.description).includes(q));
  return [...byName, ...byText].slice(0, COMMANDS_SHOWN);
}

/** Where the caret stands in a composer text that starts with "/". */
export type SlashAt =
  /** Still in the command's name: what was typed after the "/". */
  | { kind: "name"; typed: string }
  /** After the name and a space: the command's name and the text up to the caret. */
  | { kind: "options"; name: string; rest: string };

export function slashAt(text: string, caret: number): SlashAt | null {
  if (!text.startsWith("/")) return null;
  const before = text.slice(0, caret);
  const m = /^\/(\S*)(?:(\s)([\s\S]*))?$/.exec(before);
  if (!m) return null;
  if (m[2] === undefined)
    return /\s/.test(text.charAt(caret)) || caret === text.length ? { kind: "name", typed: m[1]! } : null;
  return m[1] ? { kind: "options", name: m[1], rest: m[3] ?? "" } : null;
}

/** One line of the options guide: what it shows and what replaces the word being typed. */
export interface GuideItem {
  label: string;
  detail: string;
  insert: string;
}

export interface Guide {
  hint: string | null;
  items: GuideItem[];
  /** How many characters before the caret the chosen item replaces. */
  replaces: number;
}

const startsWith = (text: string, typed: string) => lower(text).startsWith(lower(typed));

function optionHint(o: CommandOption): string {
  const head = `${o.required ? SLASH.required : SLASH.optional} · ${o.name}`;
  const described = o.description ? `${head} — ${o.description}` : head;
  if (o.choices.length > 0) return described;
  return `${described} (${SLASH.types[o.type] ?? SLASH.types.string})`;
}

const NAMED = /^([^\s:=]+)[:=]([\s\S]*)$/;

/**
 * The guide to a command's options for the text typed after its name: the subcommands while
 * the first word is typed, then for the next option (the one named by "name:" or "name=",
 * else the next positional one) its hint and its choices matching by name or value.
 */
export function optionsGuide(command: SlashCommand, rest: string): Guide | null {
  const words = rest.trimStart().split(/\s+/);
  const current = words.pop() ?? "";
  let level = optionsOf(command.options);
  if (level.length === 0) {
    return command.usage_hint ? { hint: SLASH.usage + command.usage_hint, items: [], replaces: 0 } : null;
  }
  const subs = level.filter((o) => o.type === "subcommand");
  if (subs.length > 0) {
    const names = SLASH.subcommands + subs.map((s) => s.name).join(", ");
    const first = words.shift();
    if (first === undefined) {
      const items = subs
        .filter((s) => startsWith(s.name, current))
        .map((s) => ({ label: s.name, detail: s.description, insert: s.name }));
      return { hint: items.length > 0 ? null : names, items, replaces: current.length };
    }
    const sub = subs.find((s) => lower(s.name) === lower(first));
    if (!sub) return { hint: names, items: [], replaces: 0 };
    level = sub.options;
  }
  const args = level.filter((o) => o.type !== "subcommand");
  const filled = new Set<CommandOption>();
  const byName = (n: string) => args.find((o) => lower(o.name) === lower(n));
  for (const w of words) {
    const named = NAMED.exec(w);
    const o = named ? byName(named[1]!) : undefined;
    const next = o ?? args.find((a) => !filled.has(a));
    if (next) filled.add(next);
  }
  const named = NAMED.exec(current);
  const namedOption = named ? byName(named[1]!) : undefined;
  const option = namedOption ?? args.find((a) => !filled.has(a));
  if (!option) return null;
  const typed = namedOption ? named![2]! : current;
  const prefix = namedOption ? current.slice(0, current.length - typed.length) : "";
  const items = option.choices
    .filter((c) => startsWith(c.name, typed) || startsWith(c.value, typed))
    .map((c) => ({ label: c.name, detail: c.value, insert: prefix + c.value }));
  return { hint: optionHint(option), items, replaces: current.length };
}
