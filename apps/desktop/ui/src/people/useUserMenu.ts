// The user menu's items, by what the user may do and how he stands now: his status, his
// presence and notification pauses, his profile and tools, the updates and signing out.
import { errorText } from "../contract/errors";
import { commands } from "../contract/commands";
import { has } from "../model/permissions";
import { adminTabs } from "../model/gates";
import type { Member } from "../model/types";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { showToast } from "../store/toast";
import { useFrameAction } from "../store/slots";
import { AUTO_KEY, checkUpdate, updates } from "../store/updates";
import { openAdmin, openProfile } from "../store/nav";
import type { MenuItem } from "../ui/Menu";
import { openMyDialog } from "./myDialogs";
import { savePresence, saveStatus, saveVisibility, TRANSFER_SETTINGS_EVENT } from "./status";
import { PAUSE_PRESETS, pauseUntil, paused, scheduleOf } from "./userMenu";
import { ME as T, MCP, USER_MENU as U } from "./texts";

type Item = Omit<MenuItem, "run"> & {
  /** absent for a heading */
  run?: () => unknown;
};

/** Runs a menu action; a failure is told in the toast line. */
const act = (run: () => unknown) => () => {
  Promise.resolve()
    .then(run)
    .catch((e: unknown) => showToast({ text: errorText(e) }));
};

function setAutomatic(on: boolean): void {
  updates.set({ automatic: on });
  try {
    localStorage.setItem(AUTO_KEY, on ? "on" : "off");
  } catch {
    // the choice then lasts for this run only
  }
}

async function checkForUpdate(version: string): Promise<void> {
  const found = await checkUpdate(true);
  const error = updates.get().error;
  if (error) showToast({ text: error });
  else if (!found) showToast({ text: U.upToDate(version) });
}

/** The user menu's items for the user's own member record at `now`. */
export function useUserMenu(me: Member, now: number): MenuItem[] {
  const invisible = useStore(workspace, (s) => !!s.me?.invisible);
  const perms = useStore(workspace, myPermissions);
  const automatic = useStore(updates, (s) => s.automatic);
  const version = useStore(updates, (s) => s.build?.version ?? "");
  const signOut = useFrameAction("signOut");
  const openMediaSettings = useFrameAction("openMediaSettings");
  const status = me.profile.status;
  const hasStatus = !!(status?.text || status?.emoji);
  const schedule = scheduleOf(me);
  const items: Item[] = [
    { label: T.statusTitle },
    { label: hasStatus ? T.changeStatus : T.setStatus, run: () => openMyDialog("status") },
    { label: T.clearStatus, run: () => saveStatus({ kind: "clear" }), shown: hasStatus },
    {
      label: invisible ? U.appearOnline : U.appearOffline,
      run: () => saveVisibility(!invisible),
      shown: has(perms, "APPEAR_OFFLINE") || invisible,
    },
    {
      label: me.profile.away ? U.setActive : U.setAway,
      run: () => savePresence({ away: !me.profile.away }),
      disabled: invisible,
    },
    { label: U.notifications, run: () => commands.open_notification_settings() },
    { label: U.pause },
    ...PAUSE_PRESETS.map(([p, label]) => ({
      label,
      run: () => savePresence({ dnd_until: pauseUntil(p, new Date()) }),
    })),
    { label: U.resume, run: () => savePresence({ dnd_until: null }), shown: paused(me, now) },
    { label: U.custom, run: () => openMyDialog("pause") },
    {
      label: schedule ? U.scheduleNamed(schedule.start, schedule.end) : U.schedule,
      run: () => openMyDialog("schedule"),
    },
    { label: U.viewProfile, run: () => openProfile(me.user.id) },
    { label: U.consent, run: () => window.dispatchEvent(new Event(TRANSFER_SETTINGS_EVENT)) },
    { label: MCP.menu, run: () => openMyDialog("mcp"), shown: has(perms, "USE_MCP") },
    { label: T.editProfile, run: () => openMyDialog("profile") },
    { label: U.media, run: openMediaSettings },
    { label: U.admin, run: () => openAdmin(), shown: adminTabs(perms).length > 0 },
    { label: U.autoUpdate, run: () => setAutomatic(!automatic), checked: automatic },
    { label: U.checkUpdate(version), run: () => checkForUpdate(version) },
    { label: U.signOut, run: signOut },
  ];
  return items.map((i) => ({ ...i, run: i.run && act(i.run) }));
}
