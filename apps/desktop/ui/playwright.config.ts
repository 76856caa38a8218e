import { defineConfig } from "@playwright/test";

// Browser tests of the built interface in Debian's chromium (no browser download), headless,
// against a fake native side. Each test starts what it needs through tests/browser/fixtures.ts.
export default defineConfig({
  testDir: "tests/browser",
  testMatch: "*.browser.ts",
  globalSetup: "./tests/browser/build.ts",
  outputDir: "test-results",
  reporter: "list",
  forbidOnly: true,
  retries: 0,
  workers: 2,
  timeout: 30_000,
  expect: { timeout: 5_000 },
  use: {
    browserName: "chromium",
    headless: true,
    viewport: { width: 1280, height: 820 },
    locale: "ko-KR",
    actionTimeout: 5_000,
    screenshot: "only-on-failure",
    launchOptions: {
      executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
      args: [
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    },
  },
});
