import { AND, LEADER } from "./texts";
import type { Member, OrgUnit, Uuid } from "./types";

// The organisation chart as the people views read it: unit paths, the leader's tag and
// who counts as a member.

export const PATH_LIMIT = 16;
export const PATH_SEPARATOR = " › ";

type Units = ReadonlyMap<Uuid, OrgUnit> | readonly OrgUnit[];
const isList = (u: Units): u is readonly OrgUnit[] => Array.isArray(u);

/** Units from the root down to `id`; stops at 16 levels or at a unit seen before. */
export function unitChain(all: Units, id: Uuid | null | undefined): OrgUnit[] {
  const units = isList(all) ? byId(all) : all;
  const up: OrgUnit[] = [];
  const seen = new Set<Uuid>();
  let cur = id ? units.get(id) : undefined;
  while (cur && !seen.has(cur.id) && up.length < PATH_LIMIT) {
    seen.add(cur.id);
    up.push(cur);
    cur = cur.parent_id ? units.get(cur.parent_id) : undefined;
  }
  return up.reverse();
}

export function unitPath(units: Units, id: Uuid | null | undefined, sep = PATH_SEPARATOR): string {
  return unitChain(units, id)
    .map((u) => u.name)
    .join(sep);
}

/** The unit and every unit below it. */
export function unitAndBelow(units: readonly OrgUnit[], id: Uuid): Set<Uuid> {
  const out = new Set([id]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const u of units)
      if (u.parent_id && out.has(u.parent_id) && !out.has(u.id)) {
        out.add(u.id);
        grew = true;
      }
  }
  return out;
}

/** The tag shown beside a unit's leader. */
export function leaderTag(unitName: string, leaderTitle: string | null | undefined): string {
  const title = (leaderTitle ?? "").trim();
  if (title.endsWith(LEADER.ending) || title.startsWith(LEADER.head)) return title;
  const kind = LEADER.unitKinds.find((k) => unitName.trim().endsWith(k));
  return kind ? kind + LEADER.ending : LEADER.fallback;
}

/** Members the chart counts and shows: neither disabled nor bots. */
export const chartMember = (m: Member) => !m.is_disabled && !m.user.is_bot;

export const byId = <T extends { id: Uuid }>(items: readonly T[]) => new Map(items.map((x) => [x.id, x]));

/** "와" after a syllable without a final consonant, "과" after one with it. */
export function withAnd(name: string): string {
  const last = name.trim().at(-1) ?? "";
  const code = last.charCodeAt(0) - 0xac00;
  const final = code >= 0 && code < 11172 && code % 28 !== 0;
  return name + (final ? AND.afterConsonant : AND.afterVowel);
}
