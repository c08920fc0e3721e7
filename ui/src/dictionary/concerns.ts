import { format } from "./format";

export const concerns = {
  title: (n: number) => "気になるところ（" + format.pieces(n) + "）",
  goThere: "そこを見る",
  dismissAll: "全部そのままでいい",
  close: "閉じる",
  none: "気になるところはありません",
  unread: "気になるところを読めませんでした",
} as const;
