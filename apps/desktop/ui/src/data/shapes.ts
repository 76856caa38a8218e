// The small pieces the answers' schemas are made of. A field the server leaves out or sends as
// null reads as its empty value; a field of another type refuses the whole answer.
import * as v from "valibot";

export const text = v.nullish(v.string(), "");
export const count = v.nullish(v.number(), 0);
export const flag = v.nullish(v.boolean(), false);
export const id = v.pipe(v.string(), v.minLength(1));

/** A record whose fields a model reads leniently itself: any object but a list. */
export const record = v.pipe(
  v.custom<Record<string, unknown>>((x) => !!x && typeof x === "object" && !Array.isArray(x), "a record was expected"),
  v.looseObject({}),
);

/** A list whose entries must each read as the item. */
export const listOf = <S extends v.GenericSchema>(item: S) => v.array(item);

const hasId = (raw: Record<string, unknown>) => typeof raw.id === "string" && raw.id !== "";

/**
 * A list whose entries without an id (or, with `known`, of a kind this version does not know)
 * are left out; every other entry must read as the item, and the answer must be a list.
 */
export const knownOf = <S extends v.GenericSchema>(item: S, known = hasId) =>
  v.pipe(
    v.array(v.unknown()),
    v.filterItems((raw) => !!raw && typeof raw === "object" && known(raw as Record<string, unknown>)),
    v.array(item),
  );

/** An object with these fields, never a list (which would read as an object without them). */
export const fieldsOf = <E extends v.ObjectEntries>(entries: E) => v.pipe(record, v.looseObject(entries));
