export const status = {
  customTime: "いつもと違う時間（マスにカーソルを当てると時刻が出ます）",
  restDay: "お休み",
  plannedCost: "予定人件費",
  costLoading: "計算中…",
  costUnavailable: "取得できませんでした",
  locked: "🔒",
  costHint: "押すと、人件費のめやすを開きます",
} as const;
