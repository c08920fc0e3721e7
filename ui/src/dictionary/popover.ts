// Written with its screen.
export const popover = {} as const;
