// Written with its screen.
export const records = {} as const;
