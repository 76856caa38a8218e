import type { ReactNode } from "react";
import type { Channel, Member } from "../model/types";
import { channelTitle } from "../model/channels";
import { openDm, select } from "../store/workspace";
import { Slot } from "../store/slots";
import type { SearchTab } from "../store/search";
import { PreviewButton } from "../preview";
import { ALL_LIMITS, highlight } from "./search";
import type { Found } from "./searchHooks";
import type { SwitcherInput } from "./switcher";
import { SEARCH as T } from "./texts";

type Kind = keyof typeof ALL_LIMITS;

function Marked({ text, words }: { text: string; words: string[] }) {
  return (
    <>{highlight(text, words).map((p, i) => (p.hit ? <mark key={i}>{p.text}</mark> : <span key={i}>{p.text}</span>))}</>
  );
}

function Heading({ title, count, more }: { title: string; count: number; more?: () => void }) {
  return (
    <h3 className="vq-search-heading">
      {title} <span className="vq-hint">{count}</span>
      {more && (
        <button type="button" className="link" onClick={more}>
          {T.seeAll}
        </button>
      )}
    </h3>
  );
}

/** One kind's hits: a few on the "all" tab with a link to its own tab, else all loaded with a button for more. */
function Hits({
  kind,
  tab,
  total,
  busy,
  rows,
  onTab,
  onMore,
}: {
  kind: Kind;
  tab: SearchTab;
  total: number;
  busy: boolean;
  rows: ReactNode[];
  onTab: () => void;
  onMore: () => void;
}) {
  if ((tab !== "all" && tab !== kind) || rows.length === 0) return null;
  const all = tab === "all";
  return (
    <div>
      <Heading title={T[kind]} count={total} more={all && total > ALL_LIMITS[kind] ? onTab : undefined} />
      {!all && <p className="vq-hint">{`${total}${T.count}`}</p>}
      <ul>{all ? rows.slice(0, ALL_LIMITS[kind]) : rows}</ul>
      {!all && rows.length < total && (
        <button type="button" disabled={busy} onClick={onMore}>
          {busy ? T.loadingMore : T.more}
        </button>
      )}
    </div>
  );
}

/** The people, channels, messages and files found, each kind under its heading, for the tab shown. */
export function SearchResults({
  tab,
  words,
  input,
  people,
  rooms,
  found,
  busy,
  nothing,
  onTab,
  onMore,
}: {
  tab: SearchTab;
  words: string[];
  input: SwitcherInput;
  people: Member[];
  rooms: Channel[];
  found: Found | null;
  busy: boolean;
  nothing: boolean;
  onTab: (kind: Kind) => void;
  /** Asks for the hits after the `offset` already shown. */
  onMore: (offset: number) => void;
}) {
  const titleOf = (c: Channel) => channelTitle(c, input.meId, input.me);
  const sections: readonly [Kind, number, ReactNode[]][] = [
    [
      "people",
      people.length,
      people.map((m) => (
        <Slot
          key={m.user.id}
          name="personRow"
          props={{
            person: m,
            testId: "search-person",
            children: (
              <button type="button" className="link" onClick={() => void openDm(m.user.id).catch(() => {})}>
                <Marked text={m.user.display_name} words={words} />
              </button>
            ),
          }}
        />
      )),
    ],
    [
      "channels",
      rooms.length,
      rooms.map((c) => (
        <li key={c.id}>
          <button type="button" className="link" onClick={() => select(c.id)}>
            <Marked text={titleOf(c)} words={words} />
          </button>
        </li>
      )),
    ],
    [
      "messages",
      found?.messageTotal ?? 0,
      (found?.messages ?? []).map((m) => (
        <li key={m.id} className="vq-search-hit" data-testid="search-message">
          <b>{m.author.name}</b> <Marked text={m.content} words={words} />
        </li>
      )),
    ],
    [
      "files",
      found?.fileTotal ?? 0,
      (found?.files ?? []).map((f) => (
        <li key={f.id} className="vq-search-hit">
          <Marked text={f.filename} words={words} /> <PreviewButton file={f} />
        </li>
      )),
    ],
  ];
  return (
    <div className="vq-search-results">
      {busy && <p className="vq-hint">{T.searching}</p>}
      {nothing && (
        <div>
          <p>{T.none}</p>
          <p className="vq-hint">{T.noneHint}</p>
        </div>
      )}
      {sections.map(([kind, total, rows]) => (
        <Hits
          key={kind}
          kind={kind}
          tab={tab}
          total={total}
          busy={busy}
          rows={rows}
          onTab={() => onTab(kind)}
          onMore={() => onMore(rows.length)}
        />
      ))}
    </div>
  );
}
