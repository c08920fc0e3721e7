export const app = {
  name: "ハルボ",
  mark: "ハ",
} as const;
