// Written with its screen.
export const option = {} as const;
