// Written with its screen.
export const legal = {} as const;
