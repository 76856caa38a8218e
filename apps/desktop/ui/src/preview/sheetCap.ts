// How much of a spreadsheet the preview grid draws. Every cell is an element of the frame's
// document, so a large workbook is cut to what a page can lay out, and the sheet says so.

/** A sheet's cell range, zero-based and inclusive at both ends. */
export interface CellRange {
  s: { r: number; c: number };
  e: { r: number; c: number };
}

/** Rows read from a sheet, counted from the sheet's first row. */
export const SHEET_ROWS = 10_000;
/** Columns drawn from a sheet, counted from its first used column. */
export const SHEET_COLUMNS = 256;
/** Cells drawn from a whole workbook. */
export const BOOK_CELLS = 50_000;

/** The part of a sheet's used range the grid draws with `cellsLeft` cells left for the
 * workbook: null when not one row fits; `cut` when some of the sheet is left out. */
export function shownRange(used: CellRange, cellsLeft: number): { range: CellRange; cut: boolean } | null {
  const lastCol = Math.min(used.e.c, used.s.c + SHEET_COLUMNS - 1);
  const width = lastCol - used.s.c + 1;
  const lastRow = Math.min(used.e.r, SHEET_ROWS - 1, used.s.r + Math.floor(cellsLeft / width) - 1);
  if (lastRow < used.s.r) return null;
  return {
    range: { s: used.s, e: { r: lastRow, c: lastCol } },
    cut: lastRow < used.e.r || lastCol < used.e.c,
  };
}
