import type { Channel } from "../model/types";
import { channelTitle } from "../model/channels";
import type { Criteria } from "../store/search";
import { PERIODS } from "./search";
import type { SwitcherInput } from "./switcher";
import { SEARCH as T } from "./texts";

/** The period, the channel or conversation, and the author that narrow a search. */
export function SearchFilters({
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
