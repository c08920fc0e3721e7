// Written with its screen.
export const carry = {} as const;
