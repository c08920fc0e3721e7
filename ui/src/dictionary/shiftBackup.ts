export const shiftBackup = {
  title: "作り直す前のシフトに戻す",
  lead1: "シフトを作り直すと、手で直したところも置きかわります。",
  lead2: "置きかわる直前のものを、ここから戻せます（新しいものから5つまで）。",
  loading: "読んでいます…",
  empty: "まだ控えがありません。シフトを作り直すと、その直前のものがここに残ります。",
  before: (note: string) => note + " の直前",
  rows: (n: number) => n + "件",
  restore: "これに戻す",
} as const;
