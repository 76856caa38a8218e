// Slash commands of an app as the editor holds them, and the form they are saved in.
import { ARG_TYPE_LABELS } from "./texts";

export type ArgType = keyof typeof ARG_TYPE_LABELS;

export const ARG_TYPES = Object.entries(ARG_TYPE_LABELS) as [ArgType, string][];

export const MAX_COMMANDS = 25;
export const MAX_ARGS = 25;

export interface EditArg {
  type: ArgType;
  name: string;
  description: string;
  required: boolean;
  choices: string;
  args: EditArg[];
}

export interface EditCommand {
  name: string;
  description: string;
  usage: string;
  args: EditArg[];
  channels: string[];
}

/** "/Deploy " → "/deploy"; a missing "/" is added. */
export function commandName(text: string): string {
  const t = text.trim().toLowerCase();
  return t === "" ? "" : t.startsWith("/") ? t : "/" + t;
}

/** "운영=prod, 스테이징=staging, dev" → name and value pairs; a lone name serves as both. */
export function parseChoices(text: string): { name: string; value: string }[] {
  return text
    .split(",")
    .map((part) => part.trim())
    .filter((part) => part !== "")
    .map((part) => {
      const i = part.indexOf("=");
      if (i < 0) return { name: part, value: part };
      const name = part.slice(0, i).trim();
      const value = part.slice(i + 1).trim();
      return { name: name || value, value: value || name };
    });
}

const hasChoices = (t: ArgType) => t === "string" || t === "integer" || t === "number";

function argPayload(a: EditArg): Record<string, unknown> {
  const out: Record<string, unknown> = {
    type: a.type,
    name: a.name.trim(),
    description: a.description.trim(),
    required: a.required,
  };
  if (hasChoices(a.type)) {
    const choices = parseChoices(a.choices);
    if (choices.length > 0) out.choices = choices;
  }
  if (a.type === "subcommand") out.options = a.args.map(argPayload);
  return out;
}

/** The commands as saved: named ones only, the usage hint only without arguments. */
export function commandsPayload(commands: readonly EditCommand[]): Record<string, unknown>[] {
  return commands
    .filter((c) => commandName(c.name) !== "")
    .map((c) => ({
      name: commandName(c.name),
      description: c.description.trim(),
      usage_hint: c.args.length === 0 && c.usage.trim() ? c.usage.trim() : null,
      options: c.args.map(argPayload),
      channel_ids: c.channels,
    }));
}

/** Required arguments come before optional ones. */
export const requiredFirst = (args: readonly EditArg[]) =>
  args.every((a, i) => a.required || args.slice(i + 1).every((b) => !b.required));
