// The month grid adds the rest of this section; the frame's legend needs these three.
export const cell = {
  rest: "休",
  customMark: "★",
  timeMark: "時",
  closed: "-",
} as const;
