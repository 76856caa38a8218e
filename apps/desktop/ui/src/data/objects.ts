// Valibot's object schemas take any value of type "object", a list among them: `[]` reads as an
// object whose fields all have their defaults, and a damaged answer passes. Every answer is read
// through a copy of its schema in which each object (and each map of keys) refuses a list, so no
// schema of any module has to remember to.
import * as v from "valibot";

type Run = v.GenericSchema["~run"];
/** A schema as the copy sees it: its kind, and parts under names that depend on the kind. */
interface Schema {
  kind: "schema";
  type: string;
  "~run": Run;
  [part: string]: unknown;
}

/** The kinds of schema whose value is a plain object, never a list. */
const OBJECTS = new Set(["object", "loose_object", "strict_object", "object_with_rest", "record", "variant"]);
/** The fields in which a schema holds the schemas of its parts. */
const PART = ["wrapped", "item", "rest", "key", "value"] as const;
const PARTS = ["options", "items"] as const;

const notList = v.custom<unknown>((x) => !Array.isArray(x), "an object was expected, not a list");

const isSchema = (x: unknown): x is Schema =>
  !!x && typeof x === "object" && (x as { kind?: unknown }).kind === "schema";
const copies = new WeakMap<Schema, Schema>();

function copy(schema: Schema): Schema {
  const known = copies.get(schema);
  if (known) return known;
  const made = Array.isArray(schema.pipe) ? copyPipe(schema.pipe) : copyParts(schema);
  copies.set(schema, made);
  return made;
}

/** A pipe runs its own list of stages, so it is made again of their copies. */
function copyPipe(stages: unknown[]): Schema {
  const copied = stages.map((stage) => (isSchema(stage) ? copy(stage) : stage));
  return (v.pipe as unknown as (...s: unknown[]) => Schema)(...copied);
}

function copyParts(schema: Schema): Schema {
  const made: Schema = { ...schema };
  for (const key of PART) if (isSchema(schema[key])) made[key] = copy(schema[key]);
  for (const key of PARTS) {
    const parts = schema[key];
    if (Array.isArray(parts)) made[key] = parts.map((p: unknown) => (isSchema(p) ? copy(p) : p));
  }
  const entries = schema.entries;
  if (entries && typeof entries === "object") {
    made.entries = Object.fromEntries(Object.entries(entries).map(([k, s]) => [k, isSchema(s) ? copy(s) : s]));
  }
  // a lazy schema names its part only when it reads
  const getter = schema.getter as ((input: unknown) => Schema) | undefined;
  if (typeof getter === "function") made.getter = (input: unknown) => copy(getter(input));
  if (OBJECTS.has(schema.type)) {
    const run = schema["~run"];
    made["~run"] = function (this: Schema, dataset, config) {
      if (Array.isArray(dataset.value)) return notList["~run"](dataset, config);
      return run.call(this, dataset, config);
    };
  }
  return made;
}

/** The schema as it reads answers: the same, but no object in it takes a list. */
export const objectsOnly = <S extends v.GenericSchema>(schema: S): S =>
  copy(schema as unknown as Schema) as unknown as S;
