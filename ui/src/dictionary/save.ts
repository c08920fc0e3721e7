import { format } from "./format";

export const save = {
  title: "シフト表を保存・印刷する",
  lead: "どうしますか",
  png: "画像で保存する",
  pngWhy: "LINEなどで送るのに便利",
  pdf: "PDFで保存する",
  pdfWhy: "そのまま配れます",
  excel: "Excelで書き出す",
  excelWhy: "あとから直せます",
  print: "印刷する",
  printWhy: "お店に貼れます",
  preview: "できあがり",
  close: "閉じる",
  loading: "できあがりを読み込んでいます",
  saved: "保存しました",
  canceled: "やめました",
  concernsBefore: (n: number) => "気になるところが" + format.pieces(n) + "あります",
  concernsCheck: "先に見る",
  concernsIgnore: "このまま保存する",
  noShift: "まだシフトを作っていません",
  fileName: (year: number, month: number) => year + "年" + month + "月シフト表",
} as const;
