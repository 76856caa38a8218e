// What the assistant reads of a file it is asked about.

/** The server's text of a file: its text, and whether only the beginning was read. */
export function readFileText(answer: unknown): { text: string; truncated: boolean } {
  const a = (answer && typeof answer === "object" ? answer : {}) as { text?: unknown; truncated?: unknown };
  return {
    text: typeof answer === "string" ? answer : typeof a.text === "string" ? a.text : "",
    truncated: a.truncated === true,
  };
}
