import { useRef, type ReactNode } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";

// A fixed-height scrolling list that draws only the rows in view: the people lists hold
// up to tens of thousands of members.

export function VirtualList<T>({
  items,
  rowHeight,
  height,
  keyOf,
  render,
  label,
}: {
  items: readonly T[];
  rowHeight: number;
  height: number;
  keyOf: (item: T) => string;
  render: (item: T) => ReactNode;
  label?: string;
}) {
  const scroller = useRef<HTMLDivElement>(null);
  const v = useVirtualizer({
    count: items.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => rowHeight,
    getItemKey: (i) => keyOf(items[i]!),
    overscan: 10,
  });
  return (
    <div ref={scroller} className="qm-virtual" style={{ maxHeight: height, overflow: "auto" }} aria-label={label}>
      <ul className="qm-list" style={{ height: v.getTotalSize(), position: "relative" }}>
        {v.getVirtualItems().map((row) => (
          <li
            key={row.key}
            style={{
              position: "absolute",
              top: 0,
              left: 0,
              right: 0,
              height: rowHeight,
              transform: `translateY(${row.start}px)`,
            }}
          >
            {render(items[row.index]!)}
          </li>
        ))}
      </ul>
    </div>
  );
}
