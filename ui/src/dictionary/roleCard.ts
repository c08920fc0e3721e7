// Written with its screen.
export const roleCard = {} as const;
