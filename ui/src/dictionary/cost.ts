// Written with its screen.
export const cost = {} as const;
