import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import { monthStore } from "../../stores/monthStore";
import { staffStore } from "../../stores/staffStore";
import { installFakeHost, markLoaded } from "../../testing/testBridge";
import { WishesDialog } from "./WishesDialog";

const month0 = monthStore.getState();
const staff0 = staffStore.getState();
const flush = () => act(async () => undefined);

beforeEach(() => {
  monthStore.setState({
    year: 2027,
    month: 1,
    wishes: [],
    store: { name: "", openWeekdays: 127, openFrom: null, openTo: null, costLocked: false, setupStep: 9, hasPin: false },
  });
  staffStore.setState({ staff: [{ id: 1, name: "佐藤", status: "active", roleIds: [] }] as never });
  markLoaded();
});

afterEach(() => {
  cleanup();
  monthStore.setState(month0, true);
  staffStore.setState(staff0, true);
  delete window.__harvoBridge;
});

describe("the wishes dialog", () => {
  it("tells a refused rest wish in the dialog, with the cell as it was, and clears it on the next click", async () => {
    const h = installFakeHost({ set_wish: () => Promise.reject("この人はもう在籍していません") });
    const { container } = render(<WishesDialog onClose={vi.fn()} />);
    const cell = () => container.querySelector('[data-wish="1#4"]') as HTMLElement;
    fireEvent.click(cell());
    await flush();
    const dialog = within(screen.getByRole("dialog"));
    expect(dialog.getByRole("alert").textContent).toBe("この人はもう在籍していません");
    expect(cell().textContent).toBe(T.wishes.noneMark);
    expect(monthStore.getState().error).toBeNull();

    h.answers.set_wish = () => null;
    fireEvent.click(cell());
    await flush();
    expect(dialog.queryByRole("alert")).toBeNull();
    expect(cell().textContent).toBe(T.wishes.preferMark);
  });
});
