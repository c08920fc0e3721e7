import { addRole, listRoles, listStaff, saveStaff } from "../frame/commands";
import { errorText } from "../frame/errorText";
import type { Role, Staff, StaffInput } from "../frame/records";
import { createStore } from "./createStore";

export interface StaffState {
  staff: Staff[];
  roles: Role[];
  includeRetired: boolean;
  loading: boolean;
  loaded: boolean;
  error: string | null;
  load: () => Promise<void>;
  setIncludeRetired: (flag: boolean) => Promise<void>;
  save: (input: StaffInput) => Promise<void>;
  reloadRoles: () => Promise<void>;
  addRole: (name: string) => Promise<void>;
}

export const staffStore = createStore<StaffState>((set, get) => ({
  staff: [],
  roles: [],
  includeRetired: false,
  loading: false,
  loaded: false,
  error: null,

  load: async () => {
    set({ loading: true, error: null });
    try {
      const [roles, staff] = await Promise.all([listRoles(), listStaff(get().includeRetired)]);
      set({ roles, staff, loading: false, loaded: true });
    } catch (e) {
      set({ error: errorText(e), loading: false, loaded: true });
    }
  },

  setIncludeRetired: async (flag) => {
    set({ includeRetired: flag });
    try {
      set({ staff: await listStaff(flag) });
    } catch (e) {
      set({ error: errorText(e) });
    }
  },

  save: async (input) => {
    await saveStaff(input);
    set({ staff: await listStaff(get().includeRetired) });
  },

  reloadRoles: async () => {
    try {
      const [roles, staff] = await Promise.all([listRoles(), listStaff(get().includeRetired)]);
      set({ roles, staff });
    } catch (e) {
      set({ error: errorText(e) });
    }
  },

  addRole: async (name) => {
    await addRole(name);
    set({ roles: await listRoles() });
  },
}));
