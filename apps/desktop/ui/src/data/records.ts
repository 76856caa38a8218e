// The first look at a server's answer: an object or nothing, and the records of a list that
// carry an id. Screens read their fields from these, never from the raw answer.
export type Obj = Record<string, unknown>;

/** The value when it is an object (not an array), else an empty one. */
export const asObject = (v: unknown): Obj => (v && typeof v === "object" && !Array.isArray(v) ? (v as Obj) : {});

/** Items of a list that carry an id; the others are skipped. */
export function withIds(v: unknown): Obj[] {
  return (Array.isArray(v) ? v : []).map(asObject).filter((o) => typeof o.id === "string" && o.id !== "");
}
