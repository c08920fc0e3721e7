import { useRef } from "react";

// The rows of a list on their way out: asked about, or being deleted. A row on its way raises no
// second question and sends no second deletion, however its button is pressed again (a key held
// down, the button focused again as the question closes). It is free again where the user keeps it
// or the store refused its deletion; a row deleted stays taken, as it is gone.
export function useRowsGoing<Key>() {
  const going = useRef(new Set<Key>());
  return {
    // Takes the row unless it is on its way already: answers whether it was taken.
    take: (key: Key): boolean => {
      if (going.current.has(key)) return false;
      going.current.add(key);
      return true;
    },
    // The row stays: the user kept it, or its question could not be asked.
    keep: (key: Key): void => void going.current.delete(key),
    // Deletes the row; one the store refused to delete may be deleted again.
    deleted: async (key: Key, remove: () => Promise<unknown>): Promise<void> => {
      try {
        await remove();
      } catch (e) {
        going.current.delete(key);
        throw e;
      }
    },
  };
}
