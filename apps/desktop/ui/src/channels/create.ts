import { has, hasAny } from "../model/permissions";
import type { Channel, Member, OrgUnit, Uuid } from "../model/types";
import { chartMember, unitAndBelow, withAnd } from "../model/org";
import { invokeAndApply } from "../store/workspace";
import { inviteAll } from "../data/channels";
import { CREATE as T } from "./texts";

// Creating a channel with people: a private channel takes them as members at creation; a
// public text channel is created empty and the people are invited afterwards in requests of
// at most 100, so that an invitation failure leaves the channel and can be repeated alone.
// A unit channel is seen only by its unit and the units below it; a department group is a
// unit's text channel that every member of the unit joins, now and later.

export interface NewChannel {
  name: string;
  topic?: string | null;
  kind: "text" | "voice";
  is_private: boolean;
  category_id?: Uuid | null;
  org_unit_id?: Uuid | null;
  auto_join?: boolean;
  [key: string]: unknown;
}

/** The creation request and the people left to invite after it. */
export function creationPlan(
  ch: NewChannel,
  people: readonly Uuid[],
): { req: Record<string, unknown>; invite: Uuid[] } {
  return {
    req: { ...ch, ...(ch.is_private && people.length > 0 ? { member_ids: [...people] } : {}) },
    invite: !ch.is_private && ch.kind === "text" ? [...people] : [],
  };
}

/** What the creation form holds when it is sent. */
export interface CreationForm {
  kind: "text" | "voice";
  name: string;
  topic: string;
  isPrivate: boolean;
  /** the unit of a unit channel; null outside units */
  unitId: Uuid | null;
  autoJoin: boolean;
  categoryId: Uuid | null;
  voiceApproval: boolean;
  voiceExempt: readonly Uuid[];
  muteOnJoin: boolean;
  micApproval: boolean;
}

/**
 * The channel's fields as the creation command takes them: the topic only when written, the
 * unit only for a unit channel (which is never private and joins no category), the category
 * only when one is chosen, the admission settings always.
 */
export function creationFields(f: CreationForm): NewChannel {
  const unit = f.unitId !== null;
  const topic = f.topic.trim();
  return {
    name: f.name.trim(),
    kind: f.kind,
    ...(topic ? { topic } : {}),
    is_private: !unit && f.isPrivate,
    ...(unit ? { org_unit_id: f.unitId } : {}),
    auto_join: unit && f.autoJoin,
    voice_approval: f.voiceApproval,
    voice_exempt: f.voiceApproval ? [...f.voiceExempt] : [],
    voice_mute_on_join: f.muteOnJoin,
    voice_mic_approval: f.micApproval,
    ...(!unit && f.categoryId ? { category_id: f.categoryId } : {}),
  };
}

/**
 * Whether people are chosen in the form: for text channels and private voice channels, and in
 * a unit only for a text channel without automatic joining.
 */
export function choosesPeople(f: Pick<CreationForm, "kind" | "isPrivate" | "autoJoin"> & { inUnit: boolean }): boolean {
  if (f.inUnit) return f.kind === "text" && !f.autoJoin;
  return f.kind === "text" || f.isPrivate;
}

export interface Privacy {
  /** the box starts ticked */
  initial: boolean;
  /** the user may switch it */
  free: boolean;
  hint: "onlyPrivate" | "onlyPublic" | null;
}

/** The private choice outside units, from the user's creation rights for the kind. */
export function privacyChoice(perms: bigint, kind: "text" | "voice"): Privacy {
  const admin = has(perms, "ADMINISTRATOR");
  const pub = admin || has(perms, "CREATE_CHANNELS");
  const priv = admin || has(perms, kind === "voice" ? "CREATE_PRIVATE_VOICE" : "CREATE_PRIVATE_CHANNELS");
  if (pub && priv) return { initial: false, free: true, hint: null };
  if (priv) return { initial: true, free: false, hint: "onlyPrivate" };
  return { initial: false, free: false, hint: pub ? "onlyPublic" : null };
}

/** Whether the user may create channels of a kind outside units (public or private). */
export function mayCreate(perms: bigint, kind: "text" | "voice"): boolean {
  const p = privacyChoice(perms, kind);
  return p.free || p.hint !== null;
}

/** Whether the user manages channels workspace-wide. */
export const managesChannels = (perms: bigint) => hasAny(perms, ["MANAGE_CHANNELS", "ADMINISTRATOR"]);

/** Units the user leads. */
export const ledUnits = (units: readonly OrgUnit[], meId: Uuid | null): OrgUnit[] =>
  meId ? units.filter((u) => u.leader_id === meId) : [];

/** Units a unit channel may be made for: those the user leads, or every unit for a channel manager. */
export const choosableUnits = (units: readonly OrgUnit[], meId: Uuid | null, manager: boolean): OrgUnit[] =>
  manager ? [...units] : ledUnits(units, meId);

/** The unit the form starts with: the one it was opened for, else the user's own, else the only one. */
export function defaultUnit(
  choosable: readonly OrgUnit[],
  openedFor: Uuid | null | undefined,
  myUnit: Uuid | null | undefined,
): Uuid | null {
  const ok = (id: Uuid | null | undefined) => !!id && choosable.some((u) => u.id === id);
  if (ok(openedFor)) return openedFor!;
  if (ok(myUnit)) return myUnit!;
  return choosable.length === 1 ? choosable[0]!.id : null;
}

/** Active members of the unit and the units below it, and those units' leaders. */
export function unitPeople(units: readonly OrgUnit[], members: readonly Member[], unitId: Uuid): Set<Uuid> {
  const below = unitAndBelow(units, unitId);
  const out = new Set<Uuid>();
  for (const m of members)
    if (chartMember(m) && m.profile.org_unit_id && below.has(m.profile.org_unit_id)) out.add(m.user.id);
  for (const u of units) if (below.has(u.id) && u.leader_id) out.add(u.leader_id);
  return out;
}

/** Who sees a unit channel, in one line. */
export function scopeLine(units: readonly OrgUnit[], members: readonly Member[], unitId: Uuid): string {
  const unit = units.find((u) => u.id === unitId);
  const name = unit?.name.trim() || T.thisUnit;
  const sub = units.some((u) => u.parent_id === unitId && u.id !== unitId);
  const count = unitPeople(units, members, unitId).size;
  return (sub ? withAnd(name) + T.scopeBelow : name) + T.scopeOnly + T.scopeCount(count) + T.scopeEnd;
}

export interface CreateResult {
  channel: Channel;
  inviteError?: unknown;
}

export async function createChannelWith(ch: NewChannel, people: readonly Uuid[]): Promise<CreateResult> {
  const plan = creationPlan(ch, people);
  const channel = await invokeAndApply("create_channel", { req: plan.req });
  try {
    await inviteAll(channel.id, plan.invite);
    return { channel };
  } catch (inviteError) {
    return { channel, inviteError };
  }
}
