// Written with its screen.
export const shiftBackup = {} as const;
