// The local "approvals_sync": every saving action on approvals, and leave changes that count
// against them, raise it so that every open approval screen reads again.
import { applyEvent } from "./workspace";

export function raiseSync(): void {
  applyEvent({ t: "approvals_sync", d: null });
}

/** Runs a saving request and raises the sync after it succeeds. */
export async function saving<T>(request: Promise<T>): Promise<T> {
  const out = await request;
  raiseSync();
  return out;
}
