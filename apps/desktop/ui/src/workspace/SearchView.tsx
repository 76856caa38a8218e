import { ErrorLine } from "../ui/ErrorLine";
import { TABS } from "./search";
import { useSearchPage } from "./searchHooks";
import { SearchFilters } from "./SearchFilters";
import { SearchResults } from "./SearchResults";
import { SearchStart } from "./SearchStart";
import { SEARCH as T } from "./texts";

/** Messages, files, channels and people in one search, with the period, channel and author filters. */
export function SearchView() {
  const page = useSearchPage();
  const { saved, draft, setDraft, field, change, hits, recent } = page;
  const { q, tab } = saved;

  return (
    <section className="vq-search-view" aria-label={T.title}>
      <form
        className="vq-search-form"
        onSubmit={(e) => {
          e.preventDefault();
          page.submit(draft);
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
      <SearchFilters criteria={saved} input={page.input} onChange={change} />
      <ErrorLine text={hits.error} />
      {q.trim() === "" ? (
        <SearchStart recent={recent.recent} onSearch={page.submit} onClear={recent.clear} onTip={page.insert} />
      ) : (
        <SearchResults
          tab={tab}
          words={page.words}
          input={page.input}
          people={page.people}
          rooms={page.rooms}
          found={hits.found}
          busy={hits.busy}
          nothing={page.nothing}
          onTab={(kind) => change({ tab: kind })}
          onMore={(offset) => void hits.run(saved, offset)}
        />
      )}
    </section>
  );
}
