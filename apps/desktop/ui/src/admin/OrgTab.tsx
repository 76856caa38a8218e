// The organisation chart tab: the tree beside the chosen unit, with dragging between them.
import { OrgTree } from "./OrgTree";
import { OrgUnitPanel } from "./OrgUnit";
import { useOrgChart } from "./useOrgChart";
import { useOrgDrag } from "./useOrgDrag";

export function OrgTab({ focus }: { focus?: string }) {
  const chart = useOrgChart(focus);
  const drag = useOrgDrag(chart);
  return (
    <section className="qw-row qw-split">
      <OrgTree chart={chart} drag={drag} />
      <OrgUnitPanel chart={chart} drag={drag} />
    </section>
  );
}
