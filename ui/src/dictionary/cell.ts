export const cell = {
  rest: "休",
  customMark: "★",
  timeMark: "時",
  closed: "-",
  unknownPattern: "？",
} as const;
