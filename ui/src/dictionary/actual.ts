export const actual = {
  title: "実際の勤務時間を直す",
  planLabel: "予定",
  actualLabel: "実際",
  worked: "この日は働いた",
  absent: "この日は休んだ",
  start: "はじまり",
  end: "おわり",
  breakMin: "休憩",
  minutes: "分",
  note: "メモ",
  notePlaceholder: "残って対応 など",
  save: "この内容にする",
  cancel: "やめる",
  reset: "予定どおりに戻す",
  noPlan: "この日は予定がありません",
  worksMin: (duration: string) => "働いた時間 " + duration,
  // The day the editor holds unsaved, as a question before leaving names it: the person and the day
  // as the editor shows them.
  held: (who: string) => who + "の実際の勤務時間",
} as const;
