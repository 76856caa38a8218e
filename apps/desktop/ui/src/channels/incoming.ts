// Incoming webhooks: the list keeps no address, and the one address shown comes with a
// command that posts a message to it.
import type { Webhook } from "../model/types";
import { SETTINGS as T } from "./texts";

export type ListedWebhook = Omit<Webhook, "url">;

/** A webhook record without its address, for the list that outlives the moment it is shown. */
export function listed(w: Webhook): ListedWebhook {
  const { url: _url, ...rest } = w;
  return rest;
}

const shellQuoted = (s: string) => `'${s.replaceAll("'", `'\\''`)}'`;

/** A shell command that sends one message through the address. */
export function sampleCommand(url: string): string {
  return `curl -X POST -H 'Content-Type: application/json' -d '${JSON.stringify({ text: T.sampleText })}' ${shellQuoted(url)}`;
}
