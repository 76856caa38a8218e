import type { PermissionOverwrite } from "../model/types";
import { toPermissions } from "../model/permissions";

// Who a permission overwrite is for: a role or one member, chosen in one list as "kind:id".

export type TargetKind = PermissionOverwrite["kind"];

export const targetKey = (kind: TargetKind, id: string) => `${kind}:${id}`;

export function parseTarget(key: string): { kind: TargetKind; id: string } | null {
  const i = key.indexOf(":");
  const kind = key.slice(0, i);
  const id = key.slice(i + 1);
  return i > 0 && id && (kind === "role" || kind === "user") ? { kind, id } : null;
}

const norm = (list: PermissionOverwrite[]) =>
  list
    .map((o) => ({ key: targetKey(o.kind, o.target_id), allow: toPermissions(o.allow), deny: toPermissions(o.deny) }))
    .filter((o) => o.allow !== 0n || o.deny !== 0n)
    .sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));

/** Whether two overwrite lists grant the same: same kinds, targets, allow and deny sets. */
export function sameOverwrites(a: PermissionOverwrite[], b: PermissionOverwrite[]): boolean {
  const x = norm(a);
  const y = norm(b);
  return (
    x.length === y.length && x.every((o, i) => o.key === y[i]!.key && o.allow === y[i]!.allow && o.deny === y[i]!.deny)
  );
}
