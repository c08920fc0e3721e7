import { defineConfig } from "vitest/config";

// Browser tests: real Chromium against the real native core behind harvo-testserver.
export default defineConfig({
  test: {
    environment: "node",
    include: ["tests/e2e/**/*.test.ts"],
    testTimeout: 60_000,
    // A real page against the real core: two browsers side by side on a small machine take more
    // than the default second to settle.
    expect: { poll: { timeout: 15_000 } },
    hookTimeout: 60_000,
    fileParallelism: true,
    maxWorkers: 2,
  },
});
