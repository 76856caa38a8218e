import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { Channel } from "../model/types";
import { useStore } from "../store/store";
import { env, hiddenStore, openDm, select, workspace } from "../store/workspace";
import { channelTitle } from "../model/channels";
import { peopleMatching, queryWords, roomsMatching, type SwitcherInput } from "./switcher";
import { ALL_LIMITS, PERIODS, TABS, highlight, operatorTips } from "./search";
import { useRecent, useSearchHits } from "./searchHooks";
import { SEARCH as T } from "./texts";
import { ErrorLine } from "../ui/ErrorLine";
import { PreviewButton } from "../preview";
import { Slot } from "../store/slots";
import { lastSearch, type Criteria, type SearchTab } from "../store/search";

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

/** People and channels are found in the page; this many at most. */
const LOCAL_MAX = 200;

/** The message or file hits: a few on the "all" tab with "모두 보기", else all loaded with "더 보기". */
function Hits({
  kind,
  tab,
  total,
  busy,
  rows,
  onTab,
  onMore,
}: {
  kind: keyof typeof ALL_LIMITS;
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

/** The period, the channel or conversation, and the author that narrow a search. */
function SearchFilters({
  criteria,
  input,
  onChange,
}: {
  criteria: Criteria;
  input: SwitcherInput;
  onChange: (patch: Partial<Criteria>) => void;
}) {
  const titleOf = (c: Channel) => channelTitle(c, input.meId, input.me);
  const byName = (a: string, b: string) => a.localeCompare(b, "ko");
  const myChannels = Object.values(input.channels).filter((c) => c.membership && c.kind !== "dm");
  const myDms = Object.values(input.channels).filter((c) => c.kind === "dm" && c.membership);
  const authors = Object.values(input.members).filter((m) => !m.is_disabled);
  return (
    <div className="vq-search-filters">
      <select
        aria-label={T.period}
        value={criteria.period ?? ""}
        onChange={(e) => onChange({ period: e.target.value === "" ? null : Number(e.target.value) })}
      >
        {PERIODS.map(([days, label]) => (
          <option key={label} value={days ?? ""}>
            {label}
          </option>
        ))}
      </select>
      <select aria-label={T.where} value={criteria.channelId} onChange={(e) => onChange({ channelId: e.target.value })}>
        <option value="">{T.anywhere}</option>
        {myChannels
          .sort((a, b) => byName(a.name, b.name))
          .map((c) => (
            <option key={c.id} value={c.id}>
              {titleOf(c)}
            </option>
          ))}
        {myDms.length > 0 && (
          <optgroup label={T.dms}>
            {myDms
              .sort((a, b) => byName(titleOf(a), titleOf(b)))
              .map((c) => (
                <option key={c.id} value={c.id}>
                  {titleOf(c)}
                </option>
              ))}
          </optgroup>
        )}
      </select>
      <select aria-label={T.author} value={criteria.authorId} onChange={(e) => onChange({ authorId: e.target.value })}>
        <option value="">{T.anyone}</option>
        {authors
          .sort((a, b) => byName(a.user.display_name, b.user.display_name))
          .map((m) => (
            <option key={m.user.id} value={m.user.id}>
              {m.user.display_name}
              {m.user.is_bot ? T.bot : m.profile.title ? ` · ${m.profile.title}` : ""}
            </option>
          ))}
      </select>
    </div>
  );
}

/** Before a search: what it finds, the recent searches, and the operators a press adds to the field. */
function SearchStart({
  recent,
  onSearch,
  onClear,
  onTip,
}: {
  recent: string[];
  onSearch: (q: string) => void;
  onClear: () => void;
  onTip: (insert: string) => void;
}) {
  return (
    <div className="vq-search-start">
      <h2>{T.startTitle}</h2>
      <p>{T.startText}</p>
      <p className="vq-search-tags">
        {T.formats.map((f) => (
          <span key={f} className="vq-tag">
            {f}
          </span>
        ))}
      </p>
      {recent.length > 0 && (
        <div>
          <h3>
            {T.recent}{" "}
            <button type="button" className="link" onClick={onClear}>
              {T.clear}
            </button>
          </h3>
          <ul className="vq-search-recent">
            {recent.map((r) => (
              <li key={r}>
                <button type="button" className="link" onClick={() => onSearch(r)}>
                  {r}
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
      <h3>{T.tips}</h3>
      <ul className="vq-search-tips">
        {operatorTips(env.now()).map(([insert, label]) => (
          <li key={label}>
            <button type="button" className="link" onClick={() => onTip(insert)}>
              <code>{insert}</code> {label}
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}

/** Messages, files, channels and people in one search, with the period, channel and author filters. */
export function SearchView() {
  const saved = useStore(lastSearch, (s) => s);
  const [draft, setDraft] = useState(saved.q);
  const { found, busy, error, run } = useSearchHits();
  const { recent, remember, clear } = useRecent();
  const field = useRef<HTMLInputElement>(null);
  const channels = useStore(workspace, (s) => s.channels);
  const members = useStore(workspace, (s) => s.members);
  const reads = useStore(workspace, (s) => s.reads);
  const me = useStore(workspace, (s) => s.me);
  const hidden = useStore(hiddenStore, (s) => s.upTo);
  const input = useMemo<SwitcherInput>(
    () => ({ channels, members, reads, hidden, meId: me?.user.id ?? null, me: me?.user ?? null }),
    [channels, members, reads, hidden, me],
  );
  const { q, tab } = saved;
  const words = queryWords(q);

  useEffect(() => {
    field.current?.focus();
    const focus = () => field.current?.focus();
    window.addEventListener("qm:focus-search", focus);
    return () => window.removeEventListener("qm:focus-search", focus);
  }, []);

  const change = (patch: Partial<Criteria>) => lastSearch.set(patch);
  const submit = (text: string) => change({ q: text });
  // every change of the criteria (here or from the quick switcher) searches again
  useEffect(() => {
    setDraft(saved.q);
    if (saved.q.trim() !== "") remember(saved.q);
    void run(saved, 0);
  }, [saved, remember, run]);

  const people = useMemo(() => peopleMatching(input, q, LOCAL_MAX), [input, q]);
  const rooms = useMemo(() => roomsMatching(input, q, LOCAL_MAX), [input, q]);
  const titleOf = (c: Channel) => channelTitle(c, input.meId, input.me);
  const nothing = !!found && !busy && people.length + rooms.length + found.messages.length + found.files.length === 0;

  return (
    <section className="vq-search-view" aria-label={T.title}>
      <form
        className="vq-search-form"
        onSubmit={(e) => {
          e.preventDefault();
          submit(draft);
        }}
      >
        <input
          ref={field}
          type="search"
          value={draft}
          aria-label={T.field}
          placeholder={T.field}
          onChange={(e) => setDraft(e.target.value)}
        />
      </form>
      <div role="tablist" className="vq-tabs">
        {TABS.map(([key, label]) => (
          <button key={key} type="button" role="tab" aria-selected={tab === key} onClick={() => change({ tab: key })}>
            {label}
          </button>
        ))}
      </div>
      <SearchFilters criteria={saved} input={input} onChange={change} />
      <ErrorLine text={error} />
      {q.trim() === "" ? (
        <SearchStart
          recent={recent}
          onSearch={submit}
          onClear={clear}
          onTip={(insert) => {
            setDraft((d) => (d === "" ? insert : `${d} ${insert}`));
            field.current?.focus();
          }}
        />
      ) : (
        <div className="vq-search-results">
          {busy && <p className="vq-hint">{T.searching}</p>}
          {nothing && (
            <div>
              <p>{T.none}</p>
              <p className="vq-hint">{T.noneHint}</p>
            </div>
          )}
          {(
            [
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
            ] as const
          ).map(([kind, total, rows]) => (
            <Hits
              key={kind}
              kind={kind}
              tab={tab}
              total={total}
              busy={busy}
              rows={rows}
              onTab={() => change({ tab: kind })}
              onMore={() => void run(saved, rows.length)}
            />
          ))}
        </div>
      )}
    </section>
  );
}
