import { addRole, listRoles, listStaff, saveStaff } from "../frame/commands";
import { errorText } from "../frame/errorText";
import { failedLoad, loaded, LOADING, loadOf, reloading, type Load, type ViewLoad } from "../frame/load";
import type { Role, Staff, StaffInput } from "../frame/records";
import { createStore } from "./createStore";

export interface StaffState {
  staff: Staff[];
  roles: Role[];
  includeRetired: boolean;
  loading: boolean;
  loaded: boolean;
  error: string | null;
  // The lists on screen: read (for the retired shown or not), on their way, or failed.
  status: Load<string>;
  load: () => Promise<void>;
  setIncludeRetired: (flag: boolean) => Promise<void>;
  save: (input: StaffInput) => Promise<void>;
  reloadRoles: () => Promise<void>;
  addRole: (name: string) => Promise<void>;
}

// What the lists hold: the staff with or without the retired.
export const staffListKey = (includeRetired: boolean) => (includeRetired ? "with-retired" : "current");

export const staffStore = createStore<StaffState>((set, get) => {
  // A list read again after a change: a failure leaves the lists unlike what is stored, so they are
  // told as failed (and the failure reaches the caller), never kept on screen as if current.
  const reread = async <T>(read: () => Promise<T>, apply: (value: T) => Partial<StaffState>) => {
    const key = staffListKey(get().includeRetired);
    try {
      const value = await read();
      set({ ...apply(value), status: loaded(key) });
    } catch (e) {
      set({ status: failedLoad(e) });
      throw e;
    }
  };

  return {
    staff: [],
    roles: [],
    includeRetired: false,
    loading: false,
    loaded: false,
    error: null,
    status: LOADING,

    load: async () => {
      const key = staffListKey(get().includeRetired);
      set({ loading: true, error: null, status: reloading(get().status, key) });
      try {
        const [roles, staff] = await Promise.all([listRoles(), listStaff(get().includeRetired)]);
        set({ roles, staff, loading: false, loaded: true, status: loaded(key) });
      } catch (e) {
        set({ error: errorText(e), loading: false, loaded: true, status: failedLoad(e) });
      }
    },

    setIncludeRetired: async (flag) => {
      set({ includeRetired: flag, status: reloading(get().status, staffListKey(flag)) });
      try {
        await reread(() => listStaff(flag), (staff) => ({ staff }));
      } catch (e) {
        set({ error: errorText(e) });
      }
    },

    save: async (input) => {
      await saveStaff(input);
      await reread(() => listStaff(get().includeRetired), (staff) => ({ staff }));
    },

    reloadRoles: async () => {
      try {
        await reread(
          () => Promise.all([listRoles(), listStaff(get().includeRetired)]),
          ([roles, staff]) => ({ roles, staff }),
        );
      } catch (e) {
        set({ error: errorText(e) });
      }
    },

    addRole: async (name) => {
      await addRole(name);
      await reread(listRoles, (roles) => ({ roles }));
    },
  };
});

// The staff lists as a view waits for them.
export function useStaffLoad(): ViewLoad {
  const status = staffStore((s) => s.status);
  const includeRetired = staffStore((s) => s.includeRetired);
  return { load: loadOf(status, staffListKey(includeRetired)), retry: () => staffStore.getState().load() };
}
