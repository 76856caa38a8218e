// Message text before it is drawn as Markdown: mentions become links of their own kind.
const MENTION = /(^|[^\p{L}\p{N}_@])@([\p{L}\p{N}_.-]+)/gu;
const CODE = /(```[\s\S]*?(?:```|$)|`[^`\n]*`)/;

export const MENTION_PREFIX = "#mention-";
export const BROADCASTS = ["everyone", "here", "channel"];

const escapeText = (s: string) => s.replace(/[\\_*~`[\]]/g, "\\$&");

/**
 * Turns every "@name" outside code into a mention link when the name (without trailing dots
 * and hyphens, any case) is one of `known` (lower-cased user names, group handles and the
 * broadcasts); the dots and hyphens stay as text.
 */
export function withMentions(text: string, known: ReadonlySet<string>): string {
  return text
    .split(CODE)
    .map((part, i) =>
      i % 2 === 1
        ? part
        : part.replace(MENTION, (all, before: string, raw: string) => {
            const name = raw.replace(/[.-]+$/, "");
            if (!name || !known.has(name.toLowerCase())) return all;
            const rest = raw.slice(name.length);
            return `${before}[@${escapeText(name)}](${MENTION_PREFIX}${encodeURIComponent(name.toLowerCase())})${rest}`;
          }),
    )
    .join("");
}

/** The colour of a "#color-rrggbb" link target, else null. */
export function linkColour(href: string): string | null {
  const m = /^#color-([0-9a-f]{6})$/i.exec(href);
  return m ? "#" + m[1]! : null;
}
