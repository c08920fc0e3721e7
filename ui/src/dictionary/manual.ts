export const manual = {
  title: "使い方",
  body: "このソフトの使い方です。インターネットにつながっていなくても見られます。",
  open: "使い方を見る",
} as const;
