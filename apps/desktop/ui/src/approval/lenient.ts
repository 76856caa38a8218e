// The pieces approval records are read with, leniently: every field reads as its fallback when
// it is missing or of another type, so a record is never refused for one odd field, and an
// entry that is no object reads as an empty one.
import * as v from "valibot";

export const str = (d = "") => v.fallback(v.string(), d);
export const finite = v.pipe(v.number(), v.finite());
export const num = (d: number) => v.fallback(finite, d);
export const orNull = <S extends v.GenericSchema>(schema: S) => v.fallback(v.nullable(schema), null);
export const orNone = <S extends v.GenericSchema>(schema: S) => v.fallback(v.optional(schema), undefined);
export const strOrNull = orNull(v.string());
export const yes = v.fallback(v.boolean(), false);
export const isText = (x: unknown): x is string => typeof x === "string";
/** The texts of a list; its other entries are skipped. */
export const strings = v.pipe(v.array(v.unknown()), v.filterItems(isText), v.array(v.string()));
export const strs = v.fallback(strings, []);
export const entry = <S extends v.GenericSchema>(schema: S) =>
  v.pipe(
    v.unknown(),
    v.transform((x) => (x && typeof x === "object" && !Array.isArray(x) ? x : {})),
    schema,
  );
/** The entries of a list that read as the item (the item says which do); anything else reads as none. */
export const kept = <T>(item: v.GenericSchema<unknown, T | null>) =>
  v.fallback(
    v.pipe(
      v.array(item),
      v.transform((xs) => xs.filter((x): x is T => x !== null)),
    ),
    [],
  );

/** The entries of a list that carry a text under `key`, read as the item; the others are skipped. */
export const listBy = <S extends v.GenericSchema>(key: string, item: S) =>
  v.fallback(
    v.pipe(
      v.array(v.unknown()),
      v.filterItems((x) => {
        const at = x && typeof x === "object" ? (x as Record<string, unknown>)[key] : undefined;
        return isText(at) && at !== "";
      }),
      v.array(item),
    ),
    [],
  );
