// The wishes dialog adds the rest of this section; the frame's legend needs these.
export const wishes = {
  legendMust: "必ず休み",
  legendPrefer: "できれば休み",
  legendTime: "時間の希望",
} as const;
