import type { WireBits } from "../data/channels";
import type { PermissionOverwrite, Uuid } from "../model/types";
import { flag, permissionsToWire, toPermissions } from "../model/permissions";

// A permission overwrite as the three-way choice of the permission tab: each channel
// permission is denied, left to the roles, or allowed. Sets are BigInt (35 bits).

export type Choice = "deny" | "inherit" | "allow";

export interface Bits {
  allow: bigint;
  deny: bigint;
}

export const bitsOf = (o: Pick<PermissionOverwrite, "allow" | "deny">): Bits => ({
  allow: toPermissions(o.allow),
  deny: toPermissions(o.deny),
});

export function choiceOf(b: Bits, name: string): Choice {
  const f = flag(name);
  if (b.deny & f) return "deny";
  if (b.allow & f) return "allow";
  return "inherit";
}

export function withChoice(b: Bits, name: string, c: Choice): Bits {
  const f = flag(name);
  const allow = b.allow & ~f;
  const deny = b.deny & ~f;
  return { allow: c === "allow" ? allow | f : allow, deny: c === "deny" ? deny | f : deny };
}

export const wireBits = (b: Bits): WireBits => ({ allow: permissionsToWire(b.allow), deny: permissionsToWire(b.deny) });

/** Where a target's overwrite is stored: a channel's own list or a category's. */
export interface OverwritePlace {
  put: (kind: PermissionOverwrite["kind"], target: Uuid, wire: WireBits) => Promise<unknown>;
  remove: (kind: PermissionOverwrite["kind"], target: Uuid) => Promise<unknown>;
}

/**
 * Stores one target's overwrite; an overwrite that neither allows nor denies anything is
 * removed instead. Answers the overwrite as it now stands, or null when removed.
 */
export async function saveOverwrite(
  place: OverwritePlace,
  kind: PermissionOverwrite["kind"],
  target: Uuid,
  bits: Bits,
): Promise<PermissionOverwrite | null> {
  const wire = wireBits(bits);
  if (wire.allow === 0 && wire.deny === 0) {
    await place.remove(kind, target);
    return null;
  }
  await place.put(kind, target, wire);
  return { kind, target_id: target, ...wire };
}

const key = (o: PermissionOverwrite) => {
  const b = bitsOf(o);
  return `${o.kind}:${o.target_id.toLowerCase()}:${b.allow}:${b.deny}`;
};

/** Whether two overwrite lists say the same (kind, target, allow and deny sets), in any order. */
export function sameOverwrites(a: readonly PermissionOverwrite[], b: readonly PermissionOverwrite[]): boolean {
  const ka = a
    .filter((o) => bitsOf(o).allow || bitsOf(o).deny)
    .map(key)
    .sort();
  const kb = b
    .filter((o) => bitsOf(o).allow || bitsOf(o).deny)
    .map(key)
    .sort();
  return ka.length === kb.length && ka.every((k, i) => k === kb[i]);
}
