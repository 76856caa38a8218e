import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { EventKind } from "../../src/model/events";

export const FIXTURES = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../../../../../tests/fixtures/contract",
);

export interface CommandCase {
  name: string;
  args?: Record<string, unknown>;
  bytes?: string;
  headers?: Record<string, string>;
  channel?: unknown[];
  answer?: unknown;
  answerBytes?: string;
  error?: unknown;
}

export interface CommandFixture {
  command: string;
  cases: CommandCase[];
}

export function commandFixtures(): CommandFixture[] {
  const dir = path.join(FIXTURES, "commands");
  return fs
    .readdirSync(dir)
    .filter((f) => f.endsWith(".json"))
    .sort()
    .map((f) => JSON.parse(fs.readFileSync(path.join(dir, f), "utf8")) as CommandFixture);
}

export function commandCase(command: string, name: string): CommandCase {
  const fx = commandFixtures().find((f) => f.command === command);
  const c = fx?.cases.find((x) => x.name === name);
  if (!c) throw new Error(`no fixture case ${command} / ${name}`);
  return c;
}

export function eventFixtures(): { event: string; payloads: unknown[] }[] {
  const dir = path.join(FIXTURES, "events");
  return fs
    .readdirSync(dir)
    .filter((f) => f.endsWith(".json"))
    .sort()
    .map((f) => JSON.parse(fs.readFileSync(path.join(dir, f), "utf8")));
}

/** The fixture's example of one server event; its payload is left loosely typed for the tests to pick apart. */
export function gatewayEvent<K extends EventKind>(t: K): { t: K; d: any } {
  const fx = eventFixtures().find((e) => e.event === "gateway://event")!;
  const e = (fx.payloads as { t: string; d?: unknown }[]).find((p) => p.t === t);
  if (!e) throw new Error(`no gateway fixture ${t}`);
  return structuredClone(e) as { t: K; d: any };
}
