import { UPLOAD_LIMIT } from "../data/knowledge";
import { T } from "./texts";

// The files chosen for registration: duplicates (same name, size and modification time),
// empty files and files over 20 MB are set aside with their reason.

export interface Pending {
  file: File;
  title: string;
  category: string;
  state: "waiting" | "running" | "done" | "failed";
  error?: string;
}

export const TITLE_LIMIT = 200;
const sameFile = (a: File, b: File) => a.name === b.name && a.size === b.size && a.lastModified === b.lastModified;

export function titleOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return Array.from(dot > 0 ? name.slice(0, dot) : name)
    .slice(0, TITLE_LIMIT)
    .join("");
}

export function choose(current: readonly Pending[], files: readonly File[], category: string) {
  const added: Pending[] = [];
  const refused: string[] = [];
  for (const f of files) {
    if ([...current, ...added].some((p) => sameFile(p.file, f))) refused.push(f.name + T.duplicate);
    else if (f.size === 0) refused.push(f.name + T.empty);
    else if (f.size > UPLOAD_LIMIT) refused.push(f.name + T.over);
    else added.push({ file: f, title: titleOf(f.name), category, state: "waiting" });
  }
  return { pending: [...current, ...added], refused };
}
