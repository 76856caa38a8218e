import { call, type HttpMethod } from "./commands";
import { CONTRACT } from "./texts";

// Server paths for the passthrough command. Identifiers are checked as UUIDs before they
// go into a path and every segment is percent-encoded, so no text from the server or the
// user can change which resource a request reaches.

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function isUuid(value: unknown): value is string {
  return typeof value === "string" && UUID.test(value);
}

export class PathError extends Error {}

/** A free-text segment (an emoji, an access-key id). */
export class Segment {
  constructor(readonly text: string) {}
}
export const text = (s: string) => new Segment(s);

/** path`/channels/${channelId}/messages`: ids must be UUIDs, text segments are encoded. */
export function path(strings: TemplateStringsArray, ...values: (string | Segment)[]): string {
  let out = strings[0]!;
  values.forEach((v, i) => {
    if (v instanceof Segment) {
      if (v.text === "") throw new PathError("empty path segment");
      out += encodeURIComponent(v.text);
    } else {
      if (!isUuid(v)) throw new PathError(CONTRACT.badId(String(v).slice(0, 40)));
      out += encodeURIComponent(v.toLowerCase());
    }
    out += strings[i + 1]!;
  });
  return out;
}

/** The signed-in user's consent record (terms and overseas transfers). */
export const CONSENT_PATH = "/users/@me/transfer-consent";

export type Query = Record<string, string | number | boolean | null | undefined>;

/** Drops query entries without a value; no query at all is sent as null. */
export function cleanQuery(query: Query | null | undefined): Record<string, string | number | boolean> | null {
  if (!query) return null;
  const out: Record<string, string | number | boolean> = {};
  for (const [k, v] of Object.entries(query)) if (v !== null && v !== undefined) out[k] = v;
  return out;
}

export function api<T = unknown>(
  method: HttpMethod,
  p: string,
  opts: { query?: Query | null; body?: unknown; rawQuery?: boolean } = {},
): Promise<T> {
  if (!p.startsWith("/")) return Promise.reject({ message: "internal: api path must start with /" });
  const query = opts.rawQuery ? (opts.query ?? null) : cleanQuery(opts.query);
  return call("api_call", { method, path: p, query, body: opts.body ?? null }) as Promise<T>;
}

/** Profile photos: only /users/{uuid}/avatar/{uuid} is fetched. */
export function checkAvatarPath(p: string): string {
  const parts = p.split("/");
  if (
    parts.length === 5 &&
    parts[0] === "" &&
    parts[1] === "users" &&
    parts[3] === "avatar" &&
    isUuid(parts[2]) &&
    parts[2].length === 36 &&
    isUuid(parts[4]) &&
    parts[4].length === 36
  ) {
    return p;
  }
  throw new PathError(CONTRACT.badAvatar);
}
