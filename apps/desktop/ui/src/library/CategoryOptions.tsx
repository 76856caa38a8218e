import { CATEGORIES } from "./texts";

/** The library's categories as the options of a select. */
export function CategoryOptions() {
  return (
    <>
      {CATEGORIES.map(([k, l]) => (
        <option key={k} value={k}>
          {l}
        </option>
      ))}
    </>
  );
}
