// Receipt scanning on an expense document in the browser: the server's AI, look-alikes, the
// total and the evidence PDF; and, in one slow test, the device's own OCR worker.
import type { Page } from "@playwright/test";
import { PDFDocument } from "pdf-lib";
import { cases, expect, requests, test } from "./fixtures";
import { BIT, JUNHO, ok, perms, readyWith, withRoutes, type Route } from "./work-server";
import { EXPENSE, settings } from "./approval-data";

function signedIn() {
  return {
    answers: { restore_session: cases("restore_session", "stored session") },
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", readyWith(perms(BIT.SEND_MESSAGES))],
    ] as [string, unknown][],
  };
}

const routes = (receiptAi: boolean, extra: Route[] = []): Route[] => [
  ...extra,
  { at: "GET /approvals/status", answers: [ok({ enabled: true, pending: 0 })] },
  { at: "GET /approvals/settings", answers: [ok(settings({ receipt_ai: receiptAi }))] },
  { at: "GET /approvals/documents", answers: [ok({ items: [], more: false })] },
  { at: "POST /approvals/documents", answers: [ok({ id: JUNHO })] },
];

/** PNG photos drawn in the page: a receipt with lines of text, optionally with the given text. */
async function photo(page: Page, opts: { dot?: boolean; dark?: boolean; text?: string[] } = {}): Promise<Buffer> {
  const b64 = await page.evaluate(async (o) => {
    await document.fonts.load('40px "Pretendard Variable"');
    const c = document.createElement("canvas");
    c.width = 600;
    c.height = 900;
    const g = c.getContext("2d")!;
    g.fillStyle = o.dark ? "#202020" : "#ffffff";
    g.fillRect(0, 0, 600, 900);
    g.fillStyle = o.dark ? "#e0e0e0" : "#111111";
    g.font = '40px "Pretendard Variable"';
    (o.text ?? ["영수증", "아메리카노 2 9,000", "케이크 1 3,000"]).forEach((line, i) =>
      g.fillText(line, 40, 90 + i * 70),
    );
    if (o.dot) g.fillRect(500, 800, 6, 6);
    return c.toDataURL("image/png").split(",")[1]!;
  }, opts);
  return Buffer.from(b64, "base64");
}

async function expenseDraft(page: Page) {
  await page.getByRole("button", { name: "전자결재" }).click();
  await page.getByRole("button", { name: "빠른 지출결의" }).click();
  const dialog = page.getByRole("dialog", { name: "빠른 지출결의" });
  await expect(dialog.getByLabel("결재 양식")).toHaveValue(EXPENSE);
  return dialog;
}

async function addPhotos(page: Page, dialog: ReturnType<Page["getByRole"]>, files: { name: string; buffer: Buffer }[]) {
  const chooser = page.waitForEvent("filechooser");
  await dialog.getByRole("button", { name: "사진 추가" }).click();
  await (await chooser).setFiles(files.map((f) => ({ ...f, mimeType: "image/png" })));
}

test("AI amounts, a look-alike, a zero and the total fill the voucher and its evidence PDF", async ({ open, page }) => {
  await withRoutes(
    page,
    routes(true, [
      {
        at: "POST /ai/receipt",
        answers: [ok(cases("api_call", "receipt amount")[0]!.answer), ok({ amount: 12000 }), ok({ amount: 0 })],
      },
    ]),
  );
  await open(signedIn());
  const a = await photo(page);
  const b = await photo(page, { dot: true });
  const c = await photo(page, { dark: true });
  const dialog = await expenseDraft(page);
  await expect(
    dialog.getByText("사진을 추가하면 상신 전에 연결된 AI로 영수증 사진을 전송합니다.", { exact: false }),
  ).toBeVisible();
  await addPhotos(page, dialog, [
    { name: "a.png", buffer: a },
    { name: "a-again.png", buffer: a },
    { name: "b.png", buffer: b },
    { name: "c.png", buffer: c },
  ]);
  await expect(dialog.getByText("✓ 3장 추가 · 동일한 사진 1장 제외 · 총 3장")).toBeVisible();
  const rows = dialog.getByTestId("receipt-row");
  await expect(rows).toHaveCount(3);
  await expect(rows.nth(0)).toContainText("AI 인식 · 확인하세요.");
  await expect(rows.nth(1)).toContainText("영수증 1과 금액과 사진이 비슷해요.");
  await expect(rows.nth(2)).toContainText("총액을 찾지 못했습니다. 직접 입력하세요.");
  await expect(dialog.getByTestId("receipt-total")).toHaveText("총액 중복 영수증 확인 필요");
  await expect(rows.nth(0).getByPlaceholder("금액 입력")).toHaveValue("12,000");

  await rows.nth(1).getByRole("button", { name: "다른 영수증" }).click();
  await rows.nth(2).getByPlaceholder("금액 입력").fill("3,000");
  await expect(rows.nth(2)).toContainText("직접 입력");
  await expect(dialog.getByTestId("receipt-total")).toHaveText("총액 27,000원");
  await expect(dialog.getByText("일금 이만칠천 원정　(￦ 27,000)")).toBeVisible();

  await dialog.getByLabel("저장한 결재선").selectOption({ label: "★ 팀장 결재" });
  const submit = dialog.getByRole("button", { name: "상신", exact: true });
  await expect(submit).toBeDisabled(); // each receipt still needs its description
  for (let i = 0; i < 3; i++)
    await rows
      .nth(i)
      .getByLabel(`영수증 ${i + 1} 적요 *`)
      .fill(["식대", "회의비", "주차비"][i]!);
  await submit.click();
  await expect(dialog).toHaveCount(0);

  const [sent] = (await requests(page, "api_call"))
    .filter((r) => r.method === "POST" && r.path === "/approvals/documents")
    .map((r) => r.body as Record<string, unknown>);
  expect(sent).toMatchObject({
    body: "상기금액을 정히 영수함",
    values: ["", "", "27000", "식대", "12000", ""],
    additional_rows: [
      ["회의비", "12000", ""],
      ["주차비", "3000", ""],
    ],
    form_id: EXPENSE,
  });
  const pdf = await PDFDocument.load(Buffer.from(sent!.evidence as string, "base64"));
  expect(pdf.getPageCount()).toBe(3);
  expect(pdf.getPages().map((p) => [p.getWidth(), p.getHeight()])).toEqual([
    [595, 842],
    [595, 842],
    [595, 842],
  ]);
  expect((await requests(page, "api_call")).filter((r) => r.path === "/ai/receipt")).toHaveLength(3);
});

test("the device reads a Korean receipt with its own OCR worker and sends nothing out", async ({ open, page }) => {
  test.slow();
  await withRoutes(page, routes(false));
  await open(signedIn());
  const receipt = await photo(page, { text: ["카페 영수증", "아메리카노 2 9,000", "합계 12,000원", "감사합니다"] });
  const dialog = await expenseDraft(page);
  await expect(dialog.getByText("이 기기에서 금액을 인식합니다. 영수증을 한 장씩 스캔한 뒤 저장하세요.")).toBeVisible();
  await expect(dialog.getByRole("checkbox", { name: "AI로 금액 자동 입력" })).toHaveCount(0);
  await addPhotos(page, dialog, [{ name: "receipt.png", buffer: receipt }]);
  const row = dialog.getByTestId("receipt-row");
  await expect(row).toContainText("기기 인식 · 확인하세요.", { timeout: 45_000 });
  await expect(row.getByPlaceholder("금액 입력")).toHaveValue("12,000");
  await expect(dialog.getByTestId("receipt-total")).toHaveText("총액 12,000원");
  expect((await requests(page, "api_call")).filter((r) => r.path === "/ai/receipt")).toEqual([]);
});
