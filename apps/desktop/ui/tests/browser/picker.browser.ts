// Searching a person picker: the new-message dialog among thousands of colleagues, of whom only
// the few in view are drawn, found by name or user name.
import { asManager, expect, requests, test } from "./fixtures";

type Snapshot = { d: { members: { user: { id: string; username: string; display_name: string } }[] } };

const base = asManager();
const snapshot = structuredClone(base.afterSignIn![1]![1]) as Snapshot;
const template = snapshot.d.members.find((m) => m.user.username === "junho.park")!;
// 사원0000 … 사원2999, with user names emp0 … emp2999
const colleague = (i: number) => ({
  ...template,
  user: {
    ...template.user,
    id: "0190a1b2-0000-4000-8000-" + String(900000 + i).padStart(12, "0"),
    username: `emp${i}`,
    display_name: "사원" + String(i).padStart(4, "0"),
  },
});
snapshot.d.members.push(...Array.from({ length: 3000 }, (_, i) => colleague(i)));
const LAST = colleague(2999).user;

test("the new-message dialog finds a colleague by name or user name among thousands", async ({ open }) => {
  const dm = {
    id: "0190a1b2-1000-4000-8000-0000000000d9",
    kind: "dm",
    name: "",
    topic: null,
    position: 0,
    is_private: false,
    org_unit_id: null,
    recipients: [{ ...LAST, avatar_url: null, is_bot: false }],
    my_permissions: 261120,
    membership: { starred: false, muted: false, notify_all: false, section_id: null },
  };
  const page = await open({
    ...base,
    answers: { ...base.answers, open_dm: [{ answer: dm }] },
    afterSignIn: [base.afterSignIn![0]!, ["gateway://event", snapshot]],
  });
  await page.locator('[data-testid="section-menu"][data-section="dms"]').click();
  await page.getByRole("menuitem", { name: "새 메시지…", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "새 메시지" });
  const search = dialog.getByRole("searchbox", { name: "이름 또는 아이디 검색" });
  await expect(search).toHaveAttribute("placeholder", "이름 또는 아이디 검색");
  // the end of the list is not drawn until it is scrolled to or searched for
  await expect(dialog.getByRole("checkbox").first()).toBeVisible();
  await expect(dialog.getByRole("checkbox", { name: LAST.display_name })).toHaveCount(0);

  const rows = dialog.locator(".qm-picker label");
  const found: [string, string[]][] = [
    ["@junho", ["박준호"]],
    ["사원 2999", [LAST.display_name]],
    // by user name, whatever the case, in the list's order by display name
    ["EMP299", ["사원0299", ...Array.from({ length: 10 }, (_, i) => `사원299${i}`)]],
  ];
  for (const [query, names] of found) {
    await search.fill(query);
    await expect(rows).toHaveText(names);
  }
  await search.fill("없는 사람");
  await expect(dialog.getByText("검색 결과가 없습니다.")).toBeVisible();
  await expect(dialog.getByRole("checkbox")).toHaveCount(0);

  await search.fill("emp2999");
  await expect(dialog.getByRole("checkbox")).toHaveCount(1);
  await dialog.getByRole("checkbox", { name: LAST.display_name }).click();
  await expect(dialog).toHaveCount(0);
  expect(await requests(page, "open_dm")).toEqual([{ userId: LAST.id }]);
  await expect(page.getByPlaceholder(`${LAST.display_name}에 메시지 보내기`)).toBeVisible();
});

// the pickers of a plain dialog and of a form dialog, whose fields have margins of their own
const PICKERS = [
  { section: "dms", item: "새 메시지…", dialog: "새 메시지" },
  { section: "channels", item: "채널 만들기…", dialog: "채널 만들기" },
];
for (const p of PICKERS) {
  test(`each row of the picker of ${p.dialog} keeps its name and check box inside its line, above its rule`, async ({
    open,
  }) => {
    // a handful of colleagues besides the one of the fixture: a short list with no scrolling
    const few = structuredClone(base.afterSignIn![1]![1]) as Snapshot;
    few.d.members.push(...Array.from({ length: 5 }, (_, i) => colleague(i)));
    const page = await open({ ...base, afterSignIn: [base.afterSignIn![0]!, ["gateway://event", few]] });
    await page.locator(`[data-testid="section-menu"][data-section="${p.section}"]`).click();
    await page.getByRole("menuitem", { name: p.item, exact: true }).click();
    const rows = page.getByRole("dialog", { name: p.dialog }).locator(".qm-picker li");
    await expect(rows).toHaveCount(6);
    const boxes = await rows.evaluateAll((lis) =>
      lis.map((li) => {
        const row = li.getBoundingClientRect();
        const rule = parseFloat(getComputedStyle(li).borderBottomWidth) || 0;
        const label = li.querySelector("label")!;
        const parts = [label, ...label.children].map((e) => e.getBoundingClientRect());
        return {
          name: label.textContent,
          top: Math.min(...parts.map((b) => b.top)) - row.top,
          bottom: row.bottom - rule - Math.max(...parts.map((b) => b.bottom)),
        };
      }),
    );
    for (const b of boxes) {
      expect(b.top, `${b.name} starts inside its row`).toBeGreaterThanOrEqual(0);
      expect(b.bottom, `${b.name} ends above its row's rule`).toBeGreaterThanOrEqual(0);
    }
  });
}
