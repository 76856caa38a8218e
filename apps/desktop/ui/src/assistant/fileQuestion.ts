// What the assistant reads of a file it is asked about.
import * as v from "valibot";
import { FileText } from "../data/assistant";

/** The server's text of a file: its text, and whether only the beginning was read. */
export function readFileText(answer: unknown): { text: string; truncated: boolean } {
  const r = v.safeParse(FileText, answer);
  return r.success ? r.output : { text: "", truncated: false };
}
