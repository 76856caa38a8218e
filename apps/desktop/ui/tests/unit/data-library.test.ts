// The library's requests: the searched list, one document, and a manager's edit.
import { contractFamilies } from "./contractTable";
import * as library from "../../src/data/library";

contractFamilies({
  library: [
    {
      fixture: "knowledge documents",
      run: () => library.fetchLibraryDocs("규정"),
      reads: [
        { title: "출장비 규정", category: "policy", filename: "출장비.doc", size: 10752 },
        { status: "processing" },
      ],
      damage: (a) => [a[0], { ...a[1], status: "queued" }],
    },
    {
      fixture: "library document",
      run: () => library.fetchLibraryDoc("0190a1b2-7000-4000-8000-000000000001"),
      reads: { content: "출장비 정산 규정\n숙박비\t1박 100,000원", has_original: true },
      damage: (a) => ({ ...a, size: "10 KB" }),
    },
    {
      fixture: "library document without its original",
      run: () => library.fetchLibraryDoc("0190a1b2-7000-4000-8000-000000000003"),
      reads: { status: "failed", error: "암호가 걸린 파일입니다", has_original: false },
      damage: (a) => ({ ...a, has_original: "no" }),
    },
    {
      fixture: "library document change",
      run: () => library.editLibraryDoc("0190a1b2-7000-4000-8000-000000000004", { title: "회의실 예약 방법" }),
      reads: { title: "회의실 예약 방법", filename: null },
      damage: (a) => [a],
    },
  ],
});
