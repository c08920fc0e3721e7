export const banner = {
  noStaff: "まず、スタッフを追加しましょう",
  notMadeYet: (month: number) => month + "月のシフトはまだ作っていません",
  makeNow: "シフトを作る",
} as const;
