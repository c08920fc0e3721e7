export const table = {
  name: "名前",
  people: (n: number) => n + "人",
  month: "今月",
  working: "出る人数",
  needed: "必要な人数",
  days: (d: number) => d + "日",
  hours: (h: number) => h + "時間",
  runWarn: (r: number) => r + "日続けて出勤",
  runMax: (r: number) => "最大" + r + "日続けて",
} as const;
