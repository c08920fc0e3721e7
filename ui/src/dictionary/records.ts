export const records = {
  title: "勤務の記録",
  basisLabel: "どちらで見ますか",
  basisPlan: "予定",
  basisActual: "実際に働いた時間",
  hint: "予定どおりだった日は、なにもしなくて大丈夫です。違った日だけ直してください。",
  changedCount: (count: number) => "直した日 " + count + "日",
  legalOpen: "働き方を確かめる",
  costOpen: "人件費のめやすを見る",
  colName: "名前",
  colDays: "出勤",
  colWork: "今月のまとめ",
  colNight: "夜の勤務",
  rest: "休",
  edited: "直した日",
  hours: (minutes: number) => {
    const total = Math.max(0, Math.round(minutes));
    return Math.floor(total / 60) + ":" + String(total % 60).padStart(2, "0");
  },
} as const;
