import { create, type StateCreator, type StoreApi, type UseBoundStore } from "zustand";

// The page's observable store: one state object with setState (partial or function, optional
// replace), getState, getInitialState, subscribe(state, previous), and a hook that reads the whole
// state or a selected part. zustand's store is exactly that shape.
export type PageStore<S> = UseBoundStore<StoreApi<S>>;

export function createStore<S>(init: StateCreator<S, [], []>): PageStore<S> {
  return create<S>()(init);
}
