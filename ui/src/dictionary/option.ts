// Looked up by the staff record's own values.
export const option = {
  employment: {
    full_time: "正社員",
    part_time: "アルバイト",
    part: "パート",
    other: "その他",
  } as Record<string, string>,
  status: {
    active: "在籍",
    leave: "休職",
    retired: "退職",
  } as Record<string, string>,
} as const;
