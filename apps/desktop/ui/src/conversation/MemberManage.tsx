// The "관리" menu on a row of the members panel: appointing or dismissing the channel's
// moderator, and removing the member from a text channel.
import { useState } from "react";
import { removeMember } from "../data/conversation";
import { errorText } from "../contract/errors";
import type { Channel, Uuid } from "../model/types";
import { useStore } from "../store/store";
import { workspace, type WorkspaceState } from "../store/workspace";
import { ErrorLine } from "../ui/ErrorLine";
import { MenuButton, type MenuItem } from "../ui/Menu";
import { isModerator, moderationRights, rankOf } from "../store/ranks";
import { useFrameAction } from "../store/slots";
import { MANAGE } from "./texts";

export interface ManageRights {
  appoint: boolean;
  /** Whether the person is the channel's moderator now. */
  moderator: boolean;
  remove: boolean;
}

/** What this user may do to a member from the panel: appoint by the voice rules, remove by rank. */
export function manageRights(s: WorkspaceState, ch: Channel, userId: Uuid): ManageRights {
  const meId = s.me?.user.id ?? null;
  const { appoint } = moderationRights(s, ch, userId);
  let remove = false;
  if (ch.kind === "text" && meId && userId !== meId) {
    const ranks = { ...s, meId };
    const mine = rankOf(ranks, ch, meId);
    remove = mine > 0 && mine > rankOf(ranks, ch, userId);
  }
  return { appoint, moderator: isModerator(s, ch.id, userId), remove };
}

export function MemberManage({ channel, userId }: { channel: Channel; userId: Uuid }) {
  const appoint = useStore(workspace, (s) => manageRights(s, channel, userId).appoint);
  const moderator = useStore(workspace, (s) => manageRights(s, channel, userId).moderator);
  const remove = useStore(workspace, (s) => manageRights(s, channel, userId).remove);
  const setModerator = useFrameAction("setModerator");
  const [error, setError] = useState<string | null>(null);
  const run = (p: Promise<void>) =>
    void p.then(
      () => setError(null),
      (e: unknown) => setError(errorText(e)),
    );
  const items: MenuItem[] = [];
  if (appoint)
    items.push({
      key: "appoint",
      label: moderator ? MANAGE.dismiss : MANAGE.appoint,
      run: () => run(setModerator(channel.id, userId, !moderator)),
    });
  if (remove) items.push({ key: "remove", label: MANAGE.remove, run: () => run(removeMember(channel.id, userId)) });
  if (items.length === 0) return null;
  return (
    <>
      <MenuButton items={items} label={MANAGE.menu} />
      <ErrorLine text={error} />
    </>
  );
}
