// Written with its screen.
export const replace = {} as const;
