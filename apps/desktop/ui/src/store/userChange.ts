// Feature stores start clean for every signed-in user and after sign-out.
import { workspace } from "./workspace";

const resets: ((user: string | null) => void)[] = [];
let seenUser: string | null = null;

workspace.subscribe(() => {
  const s = workspace.get();
  const user = s.phase === "app" ? (s.me?.user.id ?? null) : null;
  if (user === seenUser) return;
  seenUser = user;
  for (const fn of resets) fn(user);
});

/** Runs `fn` whenever the signed-in user changes (null: signed out). */
export function onUserChange(fn: (user: string | null) => void): void {
  resets.push(fn);
}
