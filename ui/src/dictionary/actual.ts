// Written with its screen.
export const actual = {} as const;
