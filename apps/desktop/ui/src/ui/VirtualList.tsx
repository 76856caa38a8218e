import { useRef, type ReactNode } from "react";
import { useVirtualizer, type Virtualizer } from "@tanstack/react-virtual";

/**
 * A fixed-height scrolling list that draws only the rows in view: the people lists hold up to
 * tens of thousands of members.
 */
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

/** The rows a virtualiser has in view, each placed at its offset and measured once drawn. */
export function VirtualRows({
  virtualizer,
  row,
}: {
  virtualizer: Virtualizer<HTMLDivElement, Element>;
  row: (index: number) => ReactNode;
}) {
  return (
    <div className="vq-list-body" style={{ height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((v) => (
        <div
          key={v.key}
          className="vq-list-row"
          data-index={v.index}
          ref={virtualizer.measureElement}
          style={{ transform: `translateY(${v.start}px)` }}
        >
          {row(v.index)}
        </div>
      ))}
    </div>
  );
}
