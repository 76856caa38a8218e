// The receipt camera against Chromium's fake capture device, which plays a .y4m file of a
// receipt lying on a dark table: the box is found and, once it lies still, captured.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { cases, expect, test } from "./fixtures";
import { BIT, ok, perms, readyWith, withRoutes } from "./work-server";
import { settings } from "./approval-data";

/** A few frames of 320 × 240 video (4:2:0): a bright receipt with dark text lines on a dark table. */
function receiptVideo(): string {
  const w = 320,
    h = 240;
  const y = Buffer.alloc(w * h, 30);
  for (let r = 20; r < 220; r++)
    for (let c = 100; c < 220; c++) {
      const text = r > 34 && r < 206 && r % 12 < 3 && c > 110 && c < 210 && c % 4 !== 0;
      y[r * w + c] = text ? 50 : 235;
    }
  const chroma = Buffer.alloc((w / 2) * (h / 2) * 2, 128);
  const frame = Buffer.concat([Buffer.from("FRAME\n"), y, chroma]);
  const file = path.join(os.tmpdir(), `qm-receipt-${process.pid}.y4m`);
  fs.writeFileSync(
    file,
    Buffer.concat([Buffer.from(`YUV4MPEG2 W${w} H${h} F10:1 Ip A1:1 C420jpeg\n`), ...Array(10).fill(frame)]),
  );
  return file;
}

const video = receiptVideo();

test.use({
  permissions: ["camera"],
  launchOptions: {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: [
      "--disable-gpu",
      "--no-first-run",
      "--use-fake-device-for-media-stream",
      "--use-fake-ui-for-media-stream",
      `--use-file-for-fake-video-capture=${video}`,
    ],
  },
});

test("a receipt lying still is captured automatically and read by the AI", async ({ open, page }) => {
  await withRoutes(page, [
    { at: "GET /approvals/status", answers: [ok({ enabled: true, pending: 0 })] },
    { at: "GET /approvals/settings", answers: [ok(settings())] },
    { at: "GET /approvals/documents", answers: [ok({ items: [], more: false })] },
    { at: "POST /ai/receipt", answers: [ok(cases("api_call", "receipt amount")[0]!.answer)] },
  ]);
  await open({
    answers: { restore_session: cases("restore_session", "stored session") },
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", readyWith(perms(BIT.SEND_MESSAGES))],
    ],
  });
  await page.getByRole("button", { name: "전자결재" }).click();
  await page.getByRole("button", { name: "빠른 지출결의" }).click();
  const draft = page.getByRole("dialog", { name: "빠른 지출결의" });
  await draft.getByRole("button", { name: "문서 스캔" }).click();
  const camera = page.getByRole("dialog", { name: "문서 스캔" });
  const status = camera.getByTestId("camera-status");
  await expect(status).toHaveText(/그대로 유지하세요 · 자동 촬영 중|영수증을 치운 뒤 다음 장을 놓으세요/, {
    timeout: 10_000,
  });
  // the receipt stays in view, so after the capture the camera waits for it to be taken away
  await expect(status).toHaveText("영수증을 치운 뒤 다음 장을 놓으세요", { timeout: 10_000 });
  await expect(camera.getByRole("button", { name: "촬영 완료 (1장)" })).toBeVisible();
  await camera.getByRole("button", { name: "촬영 완료 (1장)" }).click();
  await expect(draft.getByTestId("receipt-row")).toContainText("AI 인식 · 확인하세요.");
  await expect(draft.getByTestId("receipt-total")).toHaveText("총액 12,000원");
});
