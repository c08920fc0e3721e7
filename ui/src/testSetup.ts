// jsdom has the dialog element but not its modal behaviour: the unit tests see an open dialog as an
// open attribute. What modal means (the rest inert, the focus kept in it) is tested in Chromium.
if (typeof HTMLDialogElement !== "undefined" && typeof HTMLDialogElement.prototype.showModal !== "function") {
  HTMLDialogElement.prototype.showModal = function showModal(this: HTMLDialogElement) {
    this.setAttribute("open", "");
  };
  HTMLDialogElement.prototype.close = function close(this: HTMLDialogElement) {
    this.removeAttribute("open");
  };
}
