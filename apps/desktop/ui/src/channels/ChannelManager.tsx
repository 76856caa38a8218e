// The bulk channel manager: the joined channels, filtered and picked, with one action run over
// the picked ones; and the tab of automatic tidying.
import { useState } from "react";
import { Dialog } from "../ui/Dialog";
import { BulkActions } from "./BulkActions";
import { affected, filterRows, type Filters } from "./manager";
import { ManagerFilters } from "./ManagerFilters";
import { ManagerRows } from "./ManagerRows";
import { MANAGER as T } from "./texts";
import { TidySettings } from "./TidySettings";
import { useBulkRun, useManagerRows } from "./useChannelManager";
import "./channels.css";

export function ChannelManager({ onClose }: { onClose: () => void }) {
  const { rows, sections, noteState } = useManagerRows();
  const [tab, setTab] = useState<"rows" | "tidy">("rows");
  const [filters, setFilters] = useState<Filters>({ q: "", kind: "all", idle: 0, sort: "activity" });
  const [picked, setPicked] = useState<Set<string>>(new Set());
  const bulk = useBulkRun(setPicked);
  const shown = filterRows(rows, filters);
  const chosen = rows.filter((r) => picked.has(r.channel.id));

  return (
    <Dialog form title={T.title} onClose={onClose}>
      {/* the workspace's keyboard shortcuts stay off while the bulk manager is open */}
      <div data-no-shortcuts hidden />
      <div className="qw-tabs" role="tablist">
        <button type="button" role="tab" aria-selected={tab === "rows"} onClick={() => setTab("rows")}>
          {T.joined(rows.length)}
        </button>
        <button type="button" role="tab" aria-selected={tab === "tidy"} onClick={() => setTab("tidy")}>
          {T.tidy}
        </button>
      </div>
      {tab === "tidy" ? (
        <TidySettings />
      ) : (
        <div role="tabpanel" aria-label={T.joined(rows.length)}>
          <ManagerFilters filters={filters} onChange={setFilters} />
          <ManagerRows shown={shown} picked={picked} setPicked={setPicked} noteState={noteState} />
          <BulkActions
            bulk={bulk}
            chosen={chosen.length}
            targets={affected(chosen, bulk.action, bulk.moveTo)}
            sections={sections}
          />
        </div>
      )}
    </Dialog>
  );
}
