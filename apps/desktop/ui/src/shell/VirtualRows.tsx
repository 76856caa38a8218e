import type { ReactNode } from "react";
import type { Virtualizer } from "@tanstack/react-virtual";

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
