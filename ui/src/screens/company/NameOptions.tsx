import type { Person } from "./types";

// The options of a select that picks a store or a person by id, shown by name.
export function StoreOptions({ stores }: { stores: readonly { id: number; name: string }[] }) {
  return (
    <>
      {stores.map((s) => (
        <option key={s.id} value={s.id}>
          {s.name}
        </option>
      ))}
    </>
  );
}

export function PersonOptions({ people }: { people: readonly Person[] }) {
  return (
    <>
      {people.map((p) => (
        <option key={p.staff.id} value={p.staff.id}>
          {p.staff.name}
        </option>
      ))}
    </>
  );
}
