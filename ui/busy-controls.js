'use strict';

// Controls that are saving. A control whose save is on its way is marked busy
// (aria-busy, shown as waiting) instead of disabled: it keeps the owner's
// focus, and keys, clicks and input on it do nothing until its save answers.
// Tab and Shift still let the owner leave it.

const { markBusy, isBusy, escapeWaitsWhile } = (() => {
  const CONTROLS = 'a[href], button, input, select, textarea, summary, [tabindex]';
  const LEAVING_KEYS = new Set(['Tab', 'Shift']);
  const BLOCKED = ['keydown', 'keypress', 'beforeinput', 'input', 'change', 'pointerdown', 'mousedown', 'click'];

  // Whether `element` is a control marked busy.
  function isBusy(element) {
    return element instanceof Element && element.getAttribute('aria-busy') === 'true' && element.matches(CONTROLS);
  }

  for (const type of BLOCKED) {
    document.addEventListener(type, (event) => {
      const busy = event.target instanceof Element && event.target.closest('[aria-busy="true"]');
      if (!isBusy(busy) || LEAVING_KEYS.has(event.key)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    }, true);
  }

  // Marks `control` busy while it saves; the returned function ends it.
  function markBusy(control) {
    control.setAttribute('aria-busy', 'true');
    return () => control.removeAttribute('aria-busy');
  }

  // While `saving()` says a save begun in `dialog` is on its way, Escape
  // leaves the dialog open: the owner sees how the save answered.
  function escapeWaitsWhile(dialog, saving) {
    dialog.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && saving()) event.preventDefault();
    }, true);
  }

  return { markBusy, isBusy, escapeWaitsWhile };
})();
