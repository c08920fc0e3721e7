// Written with its screen.
export const save = {} as const;
