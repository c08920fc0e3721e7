import { addRole, listRoles, listStaff, saveStaff } from "../frame/commands";
import { failedLoad, loaded, LOADING, loadOf, reloading, type Load, type ViewLoad } from "../frame/load";
import type { Role, Staff, StaffInput } from "../frame/records";
import { createStore } from "./createStore";

export interface StaffState {
  staff: Staff[];
  roles: Role[];
  includeRetired: boolean;
  loading: boolean;
  loaded: boolean;
  // Nothing here fails as an action of its own (a change's failure reaches its caller, a failed
  // reading is the lists' status); kept for whoever clears the page's stores at once.
  error: string | null;
  // The lists on screen: read (for the retired shown or not), on their way, or failed.
  status: Load<string>;
  load: () => Promise<void>;
  setIncludeRetired: (flag: boolean) => Promise<void>;
  save: (input: StaffInput) => Promise<void>;
  addRole: (name: string) => Promise<void>;
}

// What the lists hold: the staff with or without the retired.
export const staffListKey = (includeRetired: boolean) => (includeRetired ? "with-retired" : "current");

// Counts loads, so that only the latest one's lists are kept.
let loads = 0;

// Who hears that the people changed (one added, edited, on leave or retired): what is drawn from
// them elsewhere, as the month's concerns, is read again. The app root joins it.
type StaffChangedListener = () => void;
let staffChangedListener: StaffChangedListener = () => undefined;

export function onStaffChanged(listener: StaffChangedListener): void {
  staffChangedListener = listener;
}

export const staffStore = createStore<StaffState>((set, get) => {
  // A list read again after a change that was made: the change stands whatever the reading does, so
  // a failed reading is the lists' (told as failed, with a retry), never the change's. Reading one
  // list makes the lists read only where the others were; otherwise all are read.
  const reread = async <T>(read: () => Promise<T>, apply: (value: T) => Partial<StaffState>) => {
    const key = staffListKey(get().includeRetired);
    const was = get().status;
    if (was.kind !== "loaded" || was.data !== key) return get().load();
    try {
      const value = await read();
      set({ ...apply(value), status: loaded(key) });
    } catch (e) {
      set({ status: failedLoad(e) });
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
      const { includeRetired } = get();
      const key = staffListKey(includeRetired);
      const ticket = ++loads;
      set({ loading: true, status: reloading(get().status, key) });
      try {
        const [roles, staff] = await Promise.all([listRoles(), listStaff(includeRetired)]);
        // Lists asked for before a later load (the retired shown or not) are not that load's.
        if (ticket === loads) set({ roles, staff, loading: false, loaded: true, status: loaded(key) });
      } catch (e) {
        if (ticket === loads) set({ loading: false, loaded: true, status: failedLoad(e) });
      }
    },

    setIncludeRetired: async (flag) => {
      set({ includeRetired: flag });
      await get().load();
    },

    save: async (input) => {
      await saveStaff(input);
      staffChangedListener();
      await reread(() => listStaff(get().includeRetired), (staff) => ({ staff }));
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
