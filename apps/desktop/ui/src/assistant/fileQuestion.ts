// What the assistant reads of a file it is asked about.
import { checkedOr } from "../data/query";
import { FileText } from "../data/assistant";

/** The server's text of a file: its text, and whether only the beginning was read. */
export function readFileText(answer: unknown): { text: string; truncated: boolean } {
  return checkedOr(FileText, answer, { text: "", truncated: false });
}
