// The cards that bots and apps attach to a message: author, title (a link when its address
// may open), the description and fields as Markdown, the image and the footer. Meeting-notes
// embeds are drawn by their own card instead.
import { useState } from "react";
import { VOICE_NOTE_PREFIX } from "../model/types";
import { Slot } from "../store/slots";
import { isOpenableMessageLink, openMessageLink } from "../contract/shell";
import type { Message } from "../model/types";
import { MessageText, type MentionContext } from "../ui/MessageText";

export interface EmbedView {
  author: string | null;
  title: string | null;
  url: string | null;
  description: string | null;
  fields: { name: string; value: string; inline: boolean }[];
  footer: string | null;
  image: string | null;
}

/** An embed's image is drawn only from a web address; any other scheme, and an address
 * relative to the page, is left out. */
export const embedImage = (url: string | null): string | null =>
  url && /^https?:\/\/[^/\s]/i.test(url.trim()) ? url.trim() : null;

const str = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? v : null);
const textOf = (v: unknown) => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");

/** What of one embed is drawn; null for a meeting-notes embed and for one with nothing to show. */
export function embedView(e: unknown): EmbedView | null {
  if (!e || typeof e !== "object") return null;
  const r = e as Record<string, unknown>;
  const url = str(r.url);
  if (url?.startsWith(VOICE_NOTE_PREFIX)) return null;
  const fields = (Array.isArray(r.fields) ? (r.fields as unknown[]) : []).flatMap((f) => {
    if (!f || typeof f !== "object") return [];
    const x = f as Record<string, unknown>;
    const name = textOf(x.name),
      value = textOf(x.value);
    return name || value ? [{ name, value, inline: x.inline === true }] : [];
  });
  const view: EmbedView = {
    author: str(r.author_name),
    title: str(r.title),
    url: url && isOpenableMessageLink(url) ? url : null,
    description: str(r.description),
    fields,
    footer: str(r.footer),
    image: embedImage(str(r.image_url)),
  };
  const empty = !view.author && !view.title && !view.description && fields.length === 0 && !view.footer && !view.image;
  return empty ? null : view;
}

function Embed({ e, mentions }: { e: EmbedView; mentions: MentionContext }) {
  const url = e.url;
  // an image that does not load leaves the card without it
  const [broken, setBroken] = useState<string | null>(null);
  return (
    <section className="vq-embed" data-testid="embed">
      {e.author && <p className="vq-embed-author">{e.author}</p>}
      {e.title &&
        (url ? (
          <a
            className="vq-embed-title"
            href={url}
            onClick={(ev) => {
              ev.preventDefault();
              void openMessageLink(url);
            }}
          >
            {e.title}
          </a>
        ) : (
          <b className="vq-embed-title">{e.title}</b>
        ))}
      {e.description && <MessageText text={e.description} ctx={mentions} />}
      {e.fields.length > 0 && (
        <dl className="vq-embed-fields">
          {e.fields.map((f, i) => (
            <div key={i} className={f.inline ? "inline" : undefined}>
              <dt>{f.name}</dt>
              <dd>
                <MessageText text={f.value} ctx={mentions} />
              </dd>
            </div>
          ))}
        </dl>
      )}
      {e.image && broken !== e.image && (
        <img
          className="vq-embed-image"
          src={e.image}
          alt={e.title ?? ""}
          loading="lazy"
          onError={() => setBroken(e.image)}
        />
      )}
      {e.footer && <p className="vq-hint">{e.footer}</p>}
    </section>
  );
}

/** A message's embeds: the meeting-notes cards, then every other card in order. */
export function MessageEmbeds({ message, mentions }: { message: Message; mentions: MentionContext }) {
  const embeds = message.embeds ?? [];
  if (embeds.length === 0) return null;
  const views = embeds.map(embedView);
  return (
    <>
      <Slot name="voiceNoteCards" props={{ embeds }} />
      {views.map((v, i) => v && <Embed key={i} e={v} mentions={mentions} />)}
    </>
  );
}
