// Written with its screen.
export const make = {} as const;
