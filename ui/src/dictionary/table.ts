// Written with its screen.
export const table = {} as const;
