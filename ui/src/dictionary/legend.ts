export const legend = {
  hint: "マスをクリックすると、その場で直せます",
} as const;
