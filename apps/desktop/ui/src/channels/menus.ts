import { hasAny } from "../model/permissions";
import type { OrgUnit, Uuid } from "../model/types";
import { ledUnits, managesChannels, mayCreate } from "./create";

// Which items the sidebar's group menus hold for this user. The components map each item to
// its label and action; the rules live here.

export type GroupItem =
  | "newDm"
  | "createVoice"
  | "addToUnit"
  | "addVoiceToUnit"
  | "browse"
  | "create"
  | "categorySettings"
  | "categoryPermissions"
  | "up"
  | "down"
  | "newCategory"
  | "deleteCategory"
  | "rename"
  | "deleteSection";

export type GroupKind =
  | { kind: "dms" }
  | { kind: "voice" }
  | { kind: "unit"; unitId: Uuid }
  | { kind: "category"; first: boolean; last: boolean }
  | { kind: "section" }
  | { kind: "other" };

export interface Viewer {
  perms: bigint;
  meId: Uuid | null;
  units: readonly OrgUnit[];
}

export function groupMenu(group: GroupKind, v: Viewer): GroupItem[] {
  const manager = managesChannels(v.perms);
  switch (group.kind) {
    case "dms":
      return hasAny(v.perms, ["START_DMS", "ADMINISTRATOR"]) ? ["newDm"] : [];
    case "voice":
      return mayCreate(v.perms, "voice") ? ["createVoice"] : [];
    case "unit": {
      const leads = ledUnits(v.units, v.meId).some((u) => u.id === group.unitId);
      return [...(leads || manager ? (["addToUnit", "addVoiceToUnit"] as const) : []), "browse"];
    }
    case "category":
      if (!manager) return [];
      return [
        "create",
        "createVoice",
        "categorySettings",
        "categoryPermissions",
        ...(group.first ? [] : (["up"] as const)),
        ...(group.last ? [] : (["down"] as const)),
        "newCategory",
        "deleteCategory",
      ];
    case "section":
      return ["rename", "deleteSection"];
    case "other":
      return [];
  }
}

export type ChannelsItem = "create" | "createGroup" | "settings" | "browse" | "manager" | "newSection" | "newCategory";

/** The items of the channel folder's menu; the open channel's settings when they hold a tab for the user. */
export function channelsMenu(v: Viewer, settings: boolean): ChannelsItem[] {
  const manager = managesChannels(v.perms);
  const leads = ledUnits(v.units, v.meId).length > 0;
  return [
    ...(mayCreate(v.perms, "text") ? (["create"] as const) : []),
    ...(leads || manager ? (["createGroup"] as const) : []),
    ...(settings ? (["settings"] as const) : []),
    "browse",
    "manager",
    "newSection",
    ...(manager ? (["newCategory"] as const) : []),
  ];
}
