import { useMemo, useState } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import type { Member } from "../model/types";
import { VirtualList } from "./VirtualList";
import { chartMember } from "../model/org";
import { pickerMatches } from "./picker";
import { PICKER } from "./texts";
import "./picker.css";

const collator = new Intl.Collator("ko");

/**
 * The person picker: a search field over a virtualised list of active members with a check box
 * each, named by the display name. `include` narrows the list (by default everyone but the
 * user); `detail` adds a line of text after the name. People chosen stay chosen while the
 * search hides them.
 */
export function PersonPicker({
  legend,
  chosen,
  onChange,
  include,
  detail,
}: {
  legend: string;
  chosen: ReadonlySet<string>;
  onChange: (s: Set<string>) => void;
  include?: (m: Member) => boolean;
  detail?: (m: Member) => string;
}) {
  const members = useStore(workspace, (s) => s.members);
  const meId = useStore(workspace, (s) => s.me?.user.id);
  const people = useMemo(
    () =>
      Object.values(members)
        .filter((m) => !!m.user.id && chartMember(m) && (include ? include(m) : m.user.id !== meId))
        .sort((a, b) => collator.compare(a.user.display_name, b.user.display_name)),
    [members, meId, include],
  );
  const [query, setQuery] = useState("");
  const shown = useMemo(() => pickerMatches(people, query), [people, query]);
  return (
    <fieldset className="qm-picker qm-picker-search">
      <legend>{legend}</legend>
      {/* named by its placeholder: a label would be found by the dialog's own "이름" field */}
      <input
        type="search"
        placeholder={PICKER.search}
        value={query}
        onChange={(e) => setQuery(e.currentTarget.value)}
      />
      {shown.length === 0 && query.trim() !== "" && <p className="qm-hint">{PICKER.noResults}</p>}
      {/* a new search starts at the top of its results */}
      <VirtualList
        key={query}
        items={shown}
        rowHeight={28}
        height={240}
        keyOf={(m) => m.user.id}
        render={(m) => (
          <label>
            <input
              type="checkbox"
              aria-label={m.user.display_name}
              checked={chosen.has(m.user.id)}
              onChange={(e) => {
                const next = new Set(chosen);
                if (e.currentTarget.checked) next.add(m.user.id);
                else next.delete(m.user.id);
                onChange(next);
              }}
            />
            {m.user.display_name}
            {detail && <span className="qm-hint"> · {detail(m)}</span>}
          </label>
        )}
      />
    </fieldset>
  );
}
