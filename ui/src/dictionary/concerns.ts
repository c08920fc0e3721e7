// Written with its screen.
export const concerns = {} as const;
