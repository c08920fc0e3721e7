// Written with its screen.
export const conditions = {} as const;
