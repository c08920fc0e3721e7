// Written with its screen.
export const toolbar = {} as const;
