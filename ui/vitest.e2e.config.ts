import { defineConfig } from "vitest/config";

// Browser tests: real Chromium against the real native core behind harvo-testserver.
export default defineConfig({
  test: {
    environment: "node",
    include: ["tests/e2e/**/*.test.ts"],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: true,
    maxWorkers: 2,
  },
});
