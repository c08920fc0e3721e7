import { format } from "./format";

export const make = {
  title: "シフトを作る",
  confirmRange: (y: number, m: number, n: number) => y + "年" + m + "月1日 〜 " + m + "月" + n + "日のシフトを作ります",
  knownStaff: (n: number) => "スタッフ " + n + "人",
  knownWishes: (n: number) => "休みの希望 " + n + "日ぶん",
  knownNeed: (n: number) => "ふつうの日に必要な人数 " + n + "人",
  willReplace: "いま入っているシフトは、いったん消えます。",
  beforeMore: (n: number) => "ほかにも " + n + "件 あります。作ったあと「気になるところ」でまとめて見られます。",
  beforeTitle: "作る前に、気になるところがあります",
  go: "シフトを作る",
  cancel: "やめる",
  working: "シフトを作っています",
  workingHint: "10秒ほどかかることがあります",
  workingLong: "もう少しかかります",
  doneTitle: (m: number) => m + "月のシフトができました",
  doneConcerns: (n: number) => "気になるところが" + format.pieces(n) + "あります",
  doneClean: "気になるところはありません",
  seeConcerns: "気になるところを見る",
  later: "あとで見る",
  close: "閉じる",
  failedTitle: "この条件では、シフトを作れませんでした",
} as const;
