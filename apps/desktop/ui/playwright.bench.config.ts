import { defineConfig } from "@playwright/test";
import base from "./playwright.config";

// The interface's benchmark: the built page against the fake native side, one worker so
// that the figures are not shared with another page. Never part of the tests.
export default defineConfig({
  ...base,
  testDir: "bench",
  testMatch: "*.bench.ts",
  workers: 1,
  timeout: 120_000,
  reporter: "line",
});
