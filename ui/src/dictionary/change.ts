// The hand-change screens add the rest of this section; the frame's toast needs these.
export const change = {
  concernsSame: "変えました",
  concernsUp: (n: number) => "気になるところが" + n + "つ増えました",
  concernsDown: (n: number) => "気になるところが" + n + "つ減りました",
  undone: "元に戻しました",
} as const;
