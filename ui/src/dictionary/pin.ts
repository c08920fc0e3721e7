// Written with its screen.
export const pin = {} as const;
