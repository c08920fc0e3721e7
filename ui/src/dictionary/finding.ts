// Written with its screen.
export const finding = {} as const;
