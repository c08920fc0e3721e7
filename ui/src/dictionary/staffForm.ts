// Written with its screen.
export const staffForm = {} as const;
