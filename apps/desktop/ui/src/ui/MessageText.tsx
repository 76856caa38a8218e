import { memo, useMemo, type ReactNode } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import Markdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { isOpenableMessageLink, openMessageLink } from "../contract/shell";
import { BROADCASTS, MENTION_PREFIX, linkColour, withMentions } from "./markdown";

interface MdNode {
  type: string;
  value?: string;
  children?: MdNode[];
}

/** Raw HTML in a message is shown as the text it is, never interpreted. */
function htmlAsText() {
  const walk = (n: MdNode) => {
    if (n.type === "html") n.type = "text";
    n.children?.forEach(walk);
  };
  return walk;
}

export interface MentionContext {
  known: ReadonlySet<string>;
  /** Lower-cased names that mean the user: his user name and the broadcasts. */
  mine: ReadonlySet<string>;
}

/** A link of a message or notice: a colour mark, a web or mail address for the opener, or text. */
export function MessageLink({ href, children }: { href: string; children: ReactNode }) {
  const colour = linkColour(href);
  if (colour) return <span style={{ color: colour }}>{children}</span>;
  if (!isOpenableMessageLink(href)) return <span>{children}</span>;
  return (
    <a
      href={href}
      onClick={(e) => {
        e.preventDefault();
        void openMessageLink(href);
      }}
    >
      {children}
    </a>
  );
}

function components(ctx: MentionContext): Components {
  return {
    a({ href = "", children }) {
      if (href.startsWith(MENTION_PREFIX)) {
        const name = decodeURIComponent(href.slice(MENTION_PREFIX.length));
        const marked = ctx.mine.has(name) || BROADCASTS.includes(name);
        return (
          <span className={`vq-mention${marked ? " mine" : ""}`} data-testid="mention">
            {children}
          </span>
        );
      }
      return <MessageLink href={href}>{children}</MessageLink>;
    },
    img({ alt }): ReactNode {
      return <span className="vq-img-alt">{alt ?? ""}</span>;
    },
  };
}

/** A text drawn through the Markdown parser, with mentions. */
export function MarkdownText({ text, ctx }: { text: string; ctx: MentionContext }) {
  return (
    <Markdown remarkPlugins={[remarkGfm, htmlAsText]} components={components(ctx)}>
      {withMentions(text, ctx.known)}
    </Markdown>
  );
}

// A line that starts with a letter and holds only letters, digits, single-line spacing and
// punctuation that marks nothing: no emphasis, code, link, address, mention, entity, escape,
// list, heading, quote, table or hard break can start in it.
const PLAIN_LINE = /^\p{L}(?:[\p{L}\p{N}\p{M} ,.?!'"()%/]*[\p{L}\p{N}\p{M},.?!'"()%/])?$/u;

/**
 * Whether Markdown draws the text as one paragraph of exactly its characters: each line plain,
 * none empty, and no bare web address ("www.") that the parser would make a link.
 */
export function isPlainText(text: string): boolean {
  return text !== "" && !/www\./i.test(text) && text.split("\n").every((line) => PLAIN_LINE.test(line));
}

/**
 * A message's text, drawn as Markdown with mentions. Most messages are plain sentences: those
 * are drawn as the paragraph the parser would make of them, without parsing them.
 */
export const MessageText = memo(function MessageText({ text, ctx }: { text: string; ctx: MentionContext }) {
  return isPlainText(text) ? <p>{text}</p> : <MarkdownText text={text} ctx={ctx} />;
});

/** Who can be mentioned in the workspace, and which mentions mean the user. */
export function useMentionContext(): MentionContext {
  const members = useStore(workspace, (s) => s.members);
  const groups = useStore(workspace, (s) => s.groups);
  const me = useStore(workspace, (s) => s.me?.user.username);
  return useMemo(() => {
    const known = new Set(BROADCASTS);
    for (const m of Object.values(members)) known.add(m.user.username.toLowerCase());
    for (const g of Object.values(groups)) known.add(g.handle.toLowerCase());
    return { known, mine: new Set(me ? [me.toLowerCase()] : []) };
  }, [members, groups, me]);
}
