// Merged cells of notice tables. A cell that starts with the mark "[](#span-CxR)" spans C
// columns and R rows when the span fits inside the table and every cell it covers is empty
// and not covered already; otherwise the mark is ignored.

export const SPAN_CELL_LIMIT = 5000;
const SPAN = /^#span-(\d+)x(\d+)$/;

export interface GridCell {
  empty: boolean;
  span: [number, number] | null;
}

export interface Placed {
  colSpan: number;
  rowSpan: number;
  hidden: boolean;
}

export function planSpans(grid: readonly (readonly GridCell[])[]): Placed[][] {
  const out: Placed[][] = grid.map((row) => row.map(() => ({ colSpan: 1, rowSpan: 1, hidden: false })));
  grid.forEach((row, r) =>
    row.forEach((cell, c) => {
      if (!cell.span || out[r]![c]!.hidden) return;
      const [cols, rows] = cell.span;
      if (cols < 1 || rows < 1 || cols * rows > SPAN_CELL_LIMIT || (cols === 1 && rows === 1)) return;
      if (r + rows > grid.length) return;
      for (let i = r; i < r + rows; i++) {
        if (c + cols > grid[i]!.length) return;
        for (let j = c; j < c + cols; j++) {
          if (i === r && j === c) continue;
          if (!grid[i]![j]!.empty || out[i]![j]!.hidden) return;
        }
      }
      for (let i = r; i < r + rows; i++)
        for (let j = c; j < c + cols; j++) if (i !== r || j !== c) out[i]![j]!.hidden = true;
      out[r]![c] = { colSpan: cols, rowSpan: rows, hidden: false };
    }),
  );
  return out;
}

interface HNode {
  type: string;
  tagName?: string;
  value?: string;
  properties?: Record<string, unknown>;
  children?: HNode[];
}

const isEl = (n: HNode | undefined, tag: string): boolean => n?.type === "element" && n.tagName === tag;
const textOf = (n: HNode): string => (n.type === "text" ? (n.value ?? "") : (n.children ?? []).map(textOf).join(""));

/** The cell's span mark, taken out of the cell; null when it has none. */
function takeSpanMark(cell: HNode): [number, number] | null {
  const first = cell.children?.find((n) => !(n.type === "text" && !n.value?.trim()));
  if (!first || !isEl(first, "a") || (first.children?.length ?? 0) > 0) return null;
  const href = first.properties?.href;
  const m = SPAN.exec(typeof href === "string" ? href : "");
  if (!m) return null;
  cell.children = cell.children?.filter((n) => n !== first);
  return [Number(m[1]), Number(m[2])];
}

function applyToTable(table: HNode): void {
  const sections = (table.children ?? []).filter((n) => isEl(n, "thead") || isEl(n, "tbody"));
  const rows = sections.flatMap((s) => (s.children ?? []).filter((n) => isEl(n, "tr")));
  const cells = rows.map((tr) => (tr.children ?? []).filter((n) => isEl(n, "td") || isEl(n, "th")));
  const plan = planSpans(
    cells.map((row) =>
      row.map((cell) => {
        const span = takeSpanMark(cell);
        return {
          span,
          empty:
            !span &&
            textOf(cell).trim() === "" &&
            !(cell.children ?? []).some((n) => n.type === "element" && n.tagName !== "br"),
        };
      }),
    ),
  );
  rows.forEach((tr, r) => {
    const kept = new Set(cells[r]!.filter((_, c) => !plan[r]![c]!.hidden));
    tr.children = (tr.children ?? []).filter((n) => !(isEl(n, "td") || isEl(n, "th")) || kept.has(n));
    cells[r]!.forEach((cell, c) => {
      const p = plan[r]![c]!;
      if (p.colSpan > 1 || p.rowSpan > 1)
        cell.properties = { ...cell.properties, colSpan: p.colSpan, rowSpan: p.rowSpan };
    });
  });
  // a header cell spanning several rows: every row goes into the body
  if (plan[0]?.some((p) => p.rowSpan > 1)) {
    table.children = [{ type: "element", tagName: "tbody", properties: {}, children: rows }];
  }
}

/** The rehype step that applies the span marks to every table of a notice body. */
export function rehypeSpans() {
  const walk = (n: HNode) => {
    if (isEl(n, "table")) applyToTable(n);
    n.children?.forEach(walk);
  };
  return walk;
}
