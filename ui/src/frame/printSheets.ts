import DOMPurify, { type DOMPurify as Purifier } from "dompurify";

// An address that stays inside the drawing: "#name", or url(#name) in a paint or a clip.
const FRAGMENT = /^\s*#/;
// A CSS function in an attribute's value: its name, and the first character of its argument past an
// opening quote.
const FUNCTION_CALL = /([^\s(),"'/]*)\(\s*["']?\s*(.?)/g;
// The functions that only draw: transforms and colours. Any other may take an address, even as a
// bare string (image-set() in a mask), and so may fetch.
const DRAWING_FUNCTIONS = new Set(["matrix", "translate", "scale", "rotate", "skewx", "skewy", "rgb", "rgba", "hsl", "hsla"]);

// Whether an attribute's value would make the window fetch something: a link to any address but a
// part of the same drawing, url() to one, or any function but those that only draw. A backslash
// could spell a function's name as a CSS escape, and no drawing of ours needs one in an attribute,
// so such a value is dropped as well.
function fetchesFrom(name: string, value: string): boolean {
  if (name === "href" || name === "xlink:href") return !FRAGMENT.test(value);
  if (value.includes("\\")) return true;
  return [...value.matchAll(FUNCTION_CALL)].some(([, called, first]) => {
    const fn = called.toLowerCase();
    return fn === "url" ? first !== "#" : !DRAWING_FUNCTIONS.has(fn);
  });
}

let purifier: Purifier | null = null;

// A cleaner of its own, so that its rule applies to the printed drawings alone.
function drawingPurifier(): Purifier {
  if (purifier) return purifier;
  purifier = DOMPurify(window);
  purifier.addHook("uponSanitizeAttribute", (_, data) => {
    if (fetchesFrom(data.attrName, data.attrValue)) data.keepAttr = false;
  });
  return purifier;
}

// The drawings come from our own native side, but they carry names and notes the user typed; only
// drawing is let through, so nothing in a page can run script in the window, and nothing in it loads
// from anywhere: no style sheet (its @import and url() fetch), no picture, no outside link or paint,
// no style attribute. Anything that is not one drawing is no page at all.
export function cleanSvg(text: string): string {
  const kept = drawingPurifier().sanitize(text, {
    USE_PROFILES: { svg: true },
    FORBID_TAGS: ["style", "image"],
    FORBID_ATTR: ["style"],
    RETURN_DOM_FRAGMENT: true,
  });
  const page = kept?.firstElementChild;
  if (kept?.childElementCount !== 1 || page?.localName !== "svg") return "";
  return page.outerHTML;
}

export const PRINT_CLEANUP_MS = 1500;

export interface PrintJob {
  // The block that the print rules alone show, and the attribute of the root that switches them on.
  holderId: string;
  flag: string;
  // The SVG text of each page; with a page class, every page sits in a section of its own.
  pages: readonly string[];
  pageClass?: string;
  // Calls `go` once the pages may be printed.
  whenReady: (go: () => void) => void;
  print?: () => void;
}

// Puts the pages on the page as the only thing printed, opens the print dialog once they are ready,
// and takes them away again when printing ends, or a while after the dialog was asked for when the
// host never says so.
export function printSheets(job: PrintJob): void {
  document.getElementById(job.holderId)?.remove();
  const holder = document.createElement("div");
  holder.id = job.holderId;
  for (const page of job.pages) {
    const drawing = cleanSvg(page);
    if (job.pageClass === undefined) holder.insertAdjacentHTML("beforeend", drawing);
    else {
      const section = document.createElement("section");
      section.className = job.pageClass;
      section.innerHTML = drawing;
      holder.appendChild(section);
    }
  }
  document.body.appendChild(holder);
  const root = document.documentElement;
  root.setAttribute(job.flag, "on");
  let done = false;
  // A job printed again before this one's clean-up came has taken its place, holder and flag both:
  // the flag is the later job's then, and only the later job takes it away.
  const cleanup = () => {
    if (done) return;
    done = true;
    window.removeEventListener("afterprint", cleanup);
    if (!holder.isConnected) return;
    holder.remove();
    root.removeAttribute(job.flag);
  };
  window.addEventListener("afterprint", cleanup);
  job.whenReady(() => {
    try {
      (job.print ?? (() => window.print()))();
    } finally {
      setTimeout(cleanup, PRINT_CLEANUP_MS);
    }
  });
}
