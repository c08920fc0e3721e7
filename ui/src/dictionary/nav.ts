export const nav = {
  shift: "シフト表",
  staff: "スタッフ",
  conditions: "シフトの条件",
  records: "勤務の記録",
  settings: "設定",
} as const;
